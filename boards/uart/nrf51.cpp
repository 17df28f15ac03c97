// The UART of Nordic's nRF51 series (nRF51 Series Reference Manual, UART).
// The board's analyser_board.h gives its address and the TX pin.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

constexpr std::uint32_t tasks_starttx = 0x008;
constexpr std::uint32_t events_txdrdy = 0x11C;  // 1: the last byte has gone
constexpr std::uint32_t enable = 0x500;
constexpr std::uint32_t pseltxd = 0x50C;
constexpr std::uint32_t txd = 0x51C;
constexpr std::uint32_t baudrate = 0x524;

constexpr std::uint32_t enable_uart = 4;
constexpr std::uint32_t disable_uart = 0;
constexpr std::uint32_t baud_115200 = 0x01D7E000;

// TXDRDY tells that a byte has gone, not that the UART is free: before the
// first byte it is not set at all.
bool byte_in_flight = false;

volatile std::uint32_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint32_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    reg(pseltxd) = board::uart_tx_pin;
    reg(baudrate) = baud_115200;
    reg(enable) = enable_uart;
    reg(tasks_starttx) = 1;
}

bool uart_ready()
{
    return !byte_in_flight || reg(events_txdrdy) != 0;
}

void uart_send(unsigned char byte)
{
    // The event is cleared before the byte goes, so that it can only mean
    // this byte.
    reg(events_txdrdy) = 0;
    reg(txd) = byte;
    byte_in_flight = true;
}

void uart_stop()
{
    reg(enable) = disable_uart;
}
