// UART0 of the HiFive1's FE310, its TX pin, and how the board resets.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x10013000;
// The bus clock taken to be the board's 16 MHz crystal. QEMU does not model
// the divider, so only a board can check it (docs/porting.md); a core left
// on another clock needs another divider.
constexpr std::uint32_t uart_clock_hz = 16000000;

// UART0's TX is GPIO 17 through its first I/O function (IOF0); until the
// GPIO block hands the pin over, it stays a plain input and the line stays
// idle. QEMU connects the UART whatever the pins say.
inline void connect_uart_pins()
{
    constexpr std::uint32_t gpio_base = 0x10012000;
    constexpr std::uint32_t iof_en = 0x38;
    constexpr std::uint32_t iof_sel = 0x3C;  // bit clear: IOF0
    constexpr std::uint32_t tx_pin = 1u << 17;
    volatile std::uint32_t& enable = *reinterpret_cast<volatile std::uint32_t*>(gpio_base + iof_en);
    volatile std::uint32_t& select = *reinterpret_cast<volatile std::uint32_t*>(gpio_base + iof_sel);
    select = select & ~tx_pin;
    enable = enable | tx_pin;
}

// The reset would be the always-on domain's watchdog, which QEMU's sifive_e
// does not model (the domain is an empty device there): no reset register,
// and a trap ends with the core asleep (boards/riscv/trap.cpp).
constexpr std::uint32_t reset_register = 0;
constexpr std::uint32_t reset_request = 0;

}  // namespace board

#endif
