// The NS16550A UART of QEMU's virt machine, with its registers a byte apart
// on a 3.6864 MHz clock (the machine's device tree), and its reset: the
// SiFive test device, where 0x7777 asks for a system reset, which ends QEMU
// under -no-reboot.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x10000000;
constexpr std::uint32_t uart_clock_hz = 3686400;

constexpr std::uint32_t reset_register = 0x100000;
constexpr std::uint32_t reset_request = 0x7777;

}  // namespace board

#endif
