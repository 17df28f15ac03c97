// The console over the board's UART, with a bounded wait.
//
// A UART whose line nobody reads still sends on a real board. Under an
// emulator whose standard output cannot be written (a full device, a pipe
// whose reader has gone) the UART model never takes the next byte, and an
// unbounded wait would keep the program from its idle loop for good, with
// the emulator retrying the write at full CPU. So the wait gives up, and
// with it the console: the text is lost, as a hosted program's would be,
// and the run goes on to its idle loop.
#include "console.h"

#include "uart.h"

#include <cstdint>

namespace {

// At 115200 baud one byte takes 87 us. A poll of the UART's status takes a
// few core cycles at least, so 10,000 polls last well over 1 ms even at
// 64 MHz: longer than any byte takes on a working line, short enough that
// giving up costs nothing a user would notice.
constexpr std::uint32_t polls_before_giving_up = 10000;

bool given_up = false;

bool wait_until_ready()
{
    for (std::uint32_t poll = 0; poll < polls_before_giving_up; ++poll) {
        if (uart_ready()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void console_start()
{
    uart_start();
}

bool console_write(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (given_up) {
            return false;
        }
        if (!wait_until_ready()) {
            // Disabled, the transmitter also ends the emulator's retries.
            uart_stop();
            given_up = true;
            return false;
        }
        uart_send(static_cast<unsigned char>(text[i]));
    }
    return true;
}

void console_drain()
{
    if (!given_up) {
        wait_until_ready();
    }
}
