// UART0 of the MPS3 image AN547, on its 25 MHz peripheral clock (the core
// runs at 32 MHz).
#ifndef CMSDK_UART_BOARD_H
#define CMSDK_UART_BOARD_H

#include <cstdint>

constexpr std::uint32_t uart_base = 0x49303000;
constexpr std::uint32_t uart_clock_hz = 25000000;

#endif
