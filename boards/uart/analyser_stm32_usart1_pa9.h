// Clock and pin of USART1, TX on PA9, on the STM32 series whose USART
// boards/uart/stm32_usart.cpp drives. The F2 and F4 share their reset and
// clock control and GPIO ports (RM0033, RM0090: "RCC", "GPIO"; the
// datasheets' alternate-function tables: USART1_TX is AF7 on PA9); the F1's
// differ (RM0008, RM0041: "RCC", "GPIO and AFIO": USART1_TX is PA9 without
// remapping). A board's analyser_board.h calls the one of its part.
#ifndef ANALYSER_STM32_USART1_PA9_H
#define ANALYSER_STM32_USART1_PA9_H

#include <cstdint>

namespace stm32 {

inline volatile std::uint32_t& word(std::uint32_t address)
{
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

// A peripheral whose clock has just been turned on may miss an access in the
// next two bus cycles (the F2's and F4's errata sheets, "Delay after an RCC
// peripheral clock enabling"); reading the enable register back spends them.
inline void settle_after_clock_enable(std::uint32_t enable_register)
{
    const std::uint32_t enabled = word(enable_register);
    static_cast<void>(enabled);
}

// The clocks of GPIO port A and USART1, then PA9 as alternate function 7.
inline void f2_f4_enable_usart1_on_pa9()
{
    constexpr std::uint32_t rcc_ahb1enr = 0x40023830;  // bit 0: GPIOA
    constexpr std::uint32_t rcc_apb2enr = 0x40023844;  // bit 4: USART1
    constexpr std::uint32_t gpioa_moder = 0x40020000;  // 2 bits a pin; 10: alternate function
    constexpr std::uint32_t gpioa_afrh = 0x40020024;   // 4 bits a pin from PA8
    word(rcc_ahb1enr) = word(rcc_ahb1enr) | (1u << 0);
    word(rcc_apb2enr) = word(rcc_apb2enr) | (1u << 4);
    settle_after_clock_enable(rcc_apb2enr);
    word(gpioa_afrh) = (word(gpioa_afrh) & ~(0xFu << 4)) | (7u << 4);
    word(gpioa_moder) = (word(gpioa_moder) & ~(3u << 18)) | (2u << 18);
}

// The clocks of GPIO port A and USART1, then PA9 as an alternate-function
// push-pull output.
inline void f1_enable_usart1_on_pa9()
{
    constexpr std::uint32_t rcc_apb2enr = 0x40021018;  // bit 2: GPIOA (IOPAEN), bit 14: USART1
    constexpr std::uint32_t gpioa_crh = 0x40010804;    // 4 bits a pin from PA8: CNF[1:0] MODE[1:0]
    // CNF 10 (alternate function, push-pull), MODE 10 (output, 2 MHz: ample
    // for 115200 baud).
    constexpr std::uint32_t pa9_alternate_push_pull = 0xA;
    word(rcc_apb2enr) = word(rcc_apb2enr) | (1u << 2) | (1u << 14);
    settle_after_clock_enable(rcc_apb2enr);
    word(gpioa_crh) = (word(gpioa_crh) & ~(0xFu << 4)) | (pa9_alternate_push_pull << 4);
}

}  // namespace stm32

#endif
