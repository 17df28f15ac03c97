// UART0 of the MPS3 image AN547, on its 25 MHz peripheral clock (the core
// runs at 32 MHz).
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x49303000;
constexpr std::uint32_t uart_clock_hz = 25000000;

}  // namespace board

#endif
