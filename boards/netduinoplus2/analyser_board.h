// The Netduino Plus 2's console: USART1 of its STM32F405RG, TX on PA9
// (RM0090, "RCC", "GPIO"; the datasheet's alternate-function table:
// USART1_TX is AF7 on PA9).
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40011000;  // USART1, on APB2
// After reset the core runs from the 16 MHz internal oscillator (HSI) and
// APB2 is not divided.
constexpr std::uint32_t uart_clock_hz = 16000000;

inline volatile std::uint32_t& word(std::uint32_t address)
{
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

// The clocks of GPIO port A and USART1, then PA9 as alternate function 7.
inline void enable_uart_clock_and_pins()
{
    constexpr std::uint32_t rcc_ahb1enr = 0x40023830;  // bit 0: GPIOA
    constexpr std::uint32_t rcc_apb2enr = 0x40023844;  // bit 4: USART1
    constexpr std::uint32_t gpioa_moder = 0x40020000;  // 2 bits a pin; 10: alternate function
    constexpr std::uint32_t gpioa_afrh = 0x40020024;   // 4 bits a pin from PA8
    word(rcc_ahb1enr) = word(rcc_ahb1enr) | (1u << 0);
    word(rcc_apb2enr) = word(rcc_apb2enr) | (1u << 4);
    word(gpioa_afrh) = (word(gpioa_afrh) & ~(0xFu << 4)) | (7u << 4);
    word(gpioa_moder) = (word(gpioa_moder) & ~(3u << 18)) | (2u << 18);
}

}  // namespace board

#endif
