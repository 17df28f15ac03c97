// The Netduino 2's console: USART1 of its STM32F205RF, TX on PA9.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include "analyser_stm32_usart1_pa9.h"

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40011000;  // USART1, on APB2
// After reset the core runs from the 16 MHz internal oscillator (HSI) and
// APB2 is not divided.
constexpr std::uint32_t uart_clock_hz = 16000000;

inline void enable_uart_clock_and_pins()
{
    stm32::f2_f4_enable_usart1_on_pa9();
}

}  // namespace board

#endif
