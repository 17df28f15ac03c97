// The micro:bit's console: the nRF51822's UART, its TX on P0.24, the line
// to the USB interface chip.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40002000;
constexpr std::uint32_t uart_tx_pin = 24;

}  // namespace board

#endif
