// The STM32VLDISCOVERY's console: USART1 of its STM32F100RB, TX on PA9.
#ifndef ANALYSER_BOARD_H
#define ANALYSER_BOARD_H

#include "analyser_stm32_usart1_pa9.h"

#include <cstdint>

namespace board {

constexpr std::uint32_t uart_base = 0x40013800;  // USART1, on APB2
// After reset the core runs from the 8 MHz internal oscillator (HSI) and
// APB2 is not divided.
constexpr std::uint32_t uart_clock_hz = 8000000;

inline void enable_uart_clock_and_pins()
{
    stm32::f1_enable_usart1_on_pa9();
}

}  // namespace board

#endif
