// The USART of ST's STM32F1, F2 and F4 series, which share its registers
// (reference manuals RM0008, RM0033 and RM0090, "USART registers"): status
// SR, data DR, baud rate BRR, control CR1. The board's analyser_board.h
// gives its address and clock, and turns on the USART's clock and its TX
// pin, which differ between the series.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

constexpr std::uint32_t sr = 0x00;
constexpr std::uint32_t dr = 0x04;
constexpr std::uint32_t brr = 0x08;
constexpr std::uint32_t cr1 = 0x0C;
constexpr std::uint32_t sr_txe = 1u << 7;      // the data register has room
constexpr std::uint32_t cr1_ue = 1u << 13;     // USART enabled
constexpr std::uint32_t cr1_te = 1u << 3;      // transmitter enabled
// With CR1's M and PCE clear and CR2's STOP at its reset value: 8 data
// bits, no parity, one stop bit.

constexpr std::uint32_t baud_rate = 115200;
// With 16-fold oversampling (OVER8 clear, its reset value) BRR holds the
// clock divided by the baud rate in sixteenths: mantissa and fraction
// together are the rounded quotient.
constexpr std::uint32_t baud_divider = (board::uart_clock_hz + baud_rate / 2) / baud_rate;
static_assert(baud_divider >= 16, "USART clock too slow for 115200 baud");

volatile std::uint32_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint32_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    // A USART whose clock is off ignores its registers.
    board::enable_uart_clock_and_pins();
    reg(brr) = baud_divider;
    reg(cr1) = cr1_ue | cr1_te;
}

bool uart_ready()
{
    return (reg(sr) & sr_txe) != 0;
}

void uart_send(unsigned char byte)
{
    reg(dr) = byte;
}

void uart_stop()
{
    reg(cr1) = 0;
}
