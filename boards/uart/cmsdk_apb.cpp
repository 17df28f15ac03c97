// The APB UART of Arm's Cortex-M System Design Kit, UART0 of the MPS2 and
// MPS3 FPGA images. The board's analyser_board.h gives its address and the
// frequency of the clock that drives it.
#include "analyser_uart.h"

#include "analyser_board.h"

#include <cstdint>

namespace {

// Register offsets and bits (Cortex-M System Design Kit TRM, APB UART).
constexpr std::uint32_t data_offset = 0x00;
constexpr std::uint32_t state_offset = 0x04;  // bit 0: transmit buffer full
constexpr std::uint32_t ctrl_offset = 0x08;   // bit 0: transmitter enabled
constexpr std::uint32_t bauddiv_offset = 0x10;
constexpr std::uint32_t state_tx_full = 1u << 0;
constexpr std::uint32_t ctrl_tx_enable = 1u << 0;

constexpr std::uint32_t baud_rate = 115200;
// The divider rounds down, as the UART's own divider does; the lowest value
// the UART accepts is 16.
constexpr std::uint32_t baud_divider = board::uart_clock_hz / baud_rate;
static_assert(baud_divider >= 16, "UART clock too slow for 115200 baud");

volatile std::uint32_t& reg(std::uint32_t offset)
{
    return *reinterpret_cast<volatile std::uint32_t*>(board::uart_base + offset);
}

}  // namespace

void uart_start()
{
    // The divider first: enabling the transmitter without one is an error.
    reg(bauddiv_offset) = baud_divider;
    reg(ctrl_offset) = ctrl_tx_enable;
}

bool uart_ready()
{
    return (reg(state_offset) & state_tx_full) == 0;
}

void uart_send(unsigned char byte)
{
    reg(data_offset) = byte;
}

void uart_stop()
{
    reg(ctrl_offset) = 0;
}
