// UART0 of the MPS2 images AN385, AN386 and AN500, on their 25 MHz
// peripheral clock.
#ifndef CMSDK_UART_BOARD_H
#define CMSDK_UART_BOARD_H

#include <cstdint>

constexpr std::uint32_t uart_base = 0x40004000;
constexpr std::uint32_t uart_clock_hz = 25000000;

#endif
