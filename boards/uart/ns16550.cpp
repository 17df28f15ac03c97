// The NS16550A UART with its registers a byte apart, as on QEMU's virt
// machine. The board's analyser_board.h gives its address and clock.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

constexpr std::uint32_t thr = 0;  // transmit holding register; with DLAB: divisor, low byte
constexpr std::uint32_t ier = 1;  // interrupt enable; with DLAB: divisor, high byte
constexpr std::uint32_t fcr = 2;  // FIFO control
constexpr std::uint32_t lcr = 3;  // line control
constexpr std::uint32_t mcr = 4;  // modem control
constexpr std::uint32_t lsr = 5;  // line status

constexpr std::uint8_t lcr_8n1 = 0x03;
constexpr std::uint8_t lcr_divisor_latch = 0x80;
constexpr std::uint8_t fcr_enable_and_clear = 0x07;
constexpr std::uint8_t mcr_loopback = 0x10;
constexpr std::uint8_t lsr_thr_empty = 0x20;

constexpr std::uint32_t baud_rate = 115200;
constexpr std::uint32_t divisor = board::uart_clock_hz / (16 * baud_rate);
static_assert(divisor >= 1 && divisor <= 0xFFFF, "no 16-bit divisor gives 115200 baud from this clock");

volatile std::uint8_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint8_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    reg(ier) = 0;
    reg(lcr) = lcr_divisor_latch;
    reg(thr) = divisor & 0xFFu;
    reg(ier) = divisor >> 8;
    reg(lcr) = lcr_8n1;
    reg(fcr) = fcr_enable_and_clear;
}

bool uart_ready()
{
    return (reg(lsr) & lsr_thr_empty) != 0;
}

void uart_send(unsigned char byte)
{
    reg(thr) = byte;
}

// The 16550 has no transmitter enable. In loopback mode the bytes go back
// to its own receiver instead of the line, which ends the emulator's
// attempts to write them.
void uart_stop()
{
    reg(mcr) = mcr_loopback;
}
