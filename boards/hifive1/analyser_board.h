// UART0 of the HiFive1's FE310, and how the board resets.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x10013000;
// The bus clock as the HiFive1's boot loader leaves it, the 16 MHz crystal.
// QEMU does not model the divider; a program that changes the clock must
// change the divider too.
constexpr std::uint32_t uart_clock_hz = 16000000;

// The reset would be the always-on domain's watchdog, which QEMU's sifive_e
// does not model (the domain is an empty device there): no reset register,
// and a trap ends with the core asleep (boards/riscv/trap.cpp).
constexpr std::uint32_t reset_register = 0;
constexpr std::uint32_t reset_request = 0;

}  // namespace board

#endif
