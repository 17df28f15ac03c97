// UART0 of the MPS2 image AN386, on the image's 25 MHz peripheral clock.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40004000;
constexpr std::uint32_t uart_clock_hz = 25000000;

}  // namespace board

#endif
