// Arm's PrimeCell UART, the PL011 (PL011 Technical Reference Manual,
// "Register descriptions"), as UART0 of TI's Stellaris parts. The board's
// analyser_board.h gives its address and clock, and turns on its clock and
// its TX pin.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

constexpr std::uint32_t dr = 0x000;
constexpr std::uint32_t fr = 0x018;
constexpr std::uint32_t ibrd = 0x024;
constexpr std::uint32_t fbrd = 0x028;
constexpr std::uint32_t lcr_h = 0x02C;
constexpr std::uint32_t cr = 0x030;
constexpr std::uint32_t fr_txff = 1u << 5;          // transmit FIFO full
constexpr std::uint32_t lcr_h_wlen_8 = 3u << 5;     // 8 data bits; no parity, one stop bit
constexpr std::uint32_t lcr_h_fen = 1u << 4;        // FIFOs on
constexpr std::uint32_t cr_uarten = 1u << 0;
constexpr std::uint32_t cr_txe = 1u << 8;

// The divider is the clock over 16 times the baud rate, its integer part in
// IBRD and its fraction in 64ths in FBRD: together the rounded quotient of
// 4 times the clock by the baud rate.
constexpr std::uint32_t baud_rate = 115200;
constexpr std::uint32_t divider_64ths = (4 * board::uart_clock_hz + baud_rate / 2) / baud_rate;
static_assert(divider_64ths >> 6 >= 1 && divider_64ths >> 6 <= 0xFFFF, "UART clock out of range for 115200 baud");

volatile std::uint32_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint32_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    board::enable_uart_clock_and_pins();
    // Disabled while it is set up; the dividers take effect with the write
    // of LCR_H that follows them.
    reg(cr) = 0;
    reg(ibrd) = divider_64ths >> 6;
    reg(fbrd) = divider_64ths & 0x3F;
    reg(lcr_h) = lcr_h_wlen_8 | lcr_h_fen;
    reg(cr) = cr_uarten | cr_txe;
}

bool uart_ready()
{
    return (reg(fr) & fr_txff) == 0;
}

void uart_send(unsigned char byte)
{
    reg(dr) = byte;
}

void uart_stop()
{
    reg(cr) = 0;
}
