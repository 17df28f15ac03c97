// The LM3S6965 evaluation board's console: UART0 of the LM3S6965, a PL011,
// TX on PA1 (LM3S6965 datasheet: "System Control", "General-Purpose
// Input/Outputs", "Universal Asynchronous Receivers/Transmitters").
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x4000C000;  // UART0
// The system clock, which drives the UART: the board's 8 MHz crystal, with
// the PLL bypassed (enable_uart_clock_and_pins selects it).
constexpr std::uint32_t uart_clock_hz = 8000000;

inline volatile std::uint32_t& word(std::uint32_t address)
{
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

// After reset the part runs from its internal oscillator, 12 MHz +-30%: too
// loose for a UART. The main oscillator is started, given time to settle,
// and made the clock; then the clocks of UART0 and GPIO port A are turned
// on and PA1 handed to the UART.
inline void enable_uart_clock_and_pins()
{
    constexpr std::uint32_t rcc = 0x400FE060;
    // At reset 0x078E3AD1: XTAL 8 MHz, PLL bypassed, OSCSRC the internal
    // oscillator (bits 5:4 = 01), main oscillator disabled (MOSCDIS, bit 0).
    constexpr std::uint32_t rcc_main_oscillator_on = 0x078E3AD0;
    constexpr std::uint32_t rcc_main_oscillator_used = 0x078E3AC0;  // OSCSRC 00: the main oscillator
    constexpr std::uint32_t rcgc1 = 0x400FE104;         // bit 0: UART0
    constexpr std::uint32_t rcgc2 = 0x400FE108;         // bit 0: GPIO port A
    constexpr std::uint32_t gpioa_afsel = 0x40004420;   // bit n: PAn driven by its peripheral
    constexpr std::uint32_t gpioa_den = 0x4000451C;     // bit n: PAn a digital pin
    word(rcc) = rcc_main_oscillator_on;
    for (std::uint32_t turn = 0; turn < 100000; ++turn) {
        __asm__ __volatile__("nop");
    }
    word(rcc) = rcc_main_oscillator_used;
    word(rcgc1) = word(rcgc1) | (1u << 0);
    word(rcgc2) = word(rcgc2) | (1u << 0);
    // A peripheral takes a few clocks to start after its clock is turned on;
    // reading the register back spends them.
    const std::uint32_t clocks_on = word(rcgc2);
    static_cast<void>(clocks_on);
    word(gpioa_afsel) = word(gpioa_afsel) | (1u << 1);
    word(gpioa_den) = word(gpioa_den) | (1u << 1);
}

}  // namespace board

#endif
