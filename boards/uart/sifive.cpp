// The UART of SiFive's FE310 and E-series cores, UART0 of the HiFive1
// (SiFive FE310-G000 Manual, UART). The board's analyser_board.h gives its
// address, the frequency of the bus clock that drives it, and how its TX pin
// is connected.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

constexpr std::uint32_t txdata = 0x00;  // bit 31 on reading: transmit FIFO full
constexpr std::uint32_t txctrl = 0x08;  // bit 0: transmitter enabled; bit 1: two stop bits
constexpr std::uint32_t div = 0x18;     // the bit time in bus clocks, less one
constexpr std::uint32_t txdata_full = 1u << 31;
constexpr std::uint32_t txctrl_enable = 1u << 0;

constexpr std::uint32_t baud_rate = 115200;
constexpr std::uint32_t divider = board::uart_clock_hz / baud_rate - 1;

volatile std::uint32_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint32_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    board::connect_uart_pins();
    reg(div) = divider;
    reg(txctrl) = txctrl_enable;  // one stop bit
}

bool uart_ready()
{
    return (reg(txdata) & txdata_full) == 0;
}

void uart_send(unsigned char byte)
{
    reg(txdata) = byte;
}

void uart_stop()
{
    reg(txctrl) = 0;
}
