// UART0 of the MPS2 image AN505 at its Secure alias (the core runs Secure),
// on the image's 20 MHz peripheral clock.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x50200000;
constexpr std::uint32_t uart_clock_hz = 20000000;

}  // namespace board

#endif
