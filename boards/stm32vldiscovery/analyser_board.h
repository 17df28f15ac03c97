// The STM32VLDISCOVERY's console: USART1 of its STM32F100RB, TX on PA9
// (RM0041, "Reset and clock control", "General-purpose and
// alternate-function I/Os": USART1_TX is PA9 without remapping).
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40013800;  // USART1, on APB2
// After reset the core runs from the 8 MHz internal oscillator (HSI) and
// APB2 is not divided.
constexpr std::uint32_t uart_clock_hz = 8000000;

inline volatile std::uint32_t& word(std::uint32_t address)
{
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

// The clocks of GPIO port A and USART1, then PA9 as an alternate-function
// push-pull output.
inline void enable_uart_clock_and_pins()
{
    constexpr std::uint32_t rcc_apb2enr = 0x40021018;  // bit 2: GPIOA (IOPAEN), bit 14: USART1
    constexpr std::uint32_t gpioa_crh = 0x40010804;    // 4 bits a pin from PA8: CNF[1:0] MODE[1:0]
    // CNF 10 (alternate function, push-pull), MODE 10 (output, 2 MHz: ample
    // for 115200 baud).
    constexpr std::uint32_t pa9_alternate_push_pull = 0xA;
    word(rcc_apb2enr) = word(rcc_apb2enr) | (1u << 2) | (1u << 14);
    word(gpioa_crh) = (word(gpioa_crh) & ~(0xFu << 4)) | (pa9_alternate_push_pull << 4);
}

}  // namespace board

#endif
