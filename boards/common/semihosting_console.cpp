// The console through semihosting: each write is handed to the debugger,
// which prints it on the host (an emulator on its standard output), for a
// board whose UART nobody can read.
//
// Without a debugger the first call, the opening of the debugger's console
// at start-up, traps; the board's handler makes it return unanswered
// (analyser_semihosting.h), and the console falls back to the board's UART
// for good: the report, a fault line and all, then goes out there as in a
// UART build. A debugger that goes away later is noticed at the next write,
// which is then made on the UART.
#include "analyser_console.h"

#include "analyser_semihosting.h"
#include "analyser_uart_console.h"

#include <cstdint>

extern "C" {
volatile bool semihosting_unanswered_seen = false;
}

namespace {

// The debugger's console, as SYS_OPEN of ":tt" for writing handed it out.
std::intptr_t console_handle = -1;
bool on_uart = false;

void fall_back_to_uart()
{
    on_uart = true;
    uart_console_start();
}

}  // namespace

void console_start()
{
    static const char console_name[] = ":tt";
    const std::uintptr_t open[] = {reinterpret_cast<std::uintptr_t>(console_name), semihosting::open_mode_write,
                                   sizeof console_name - 1};
    // -1: no debugger answered, or one that did could not open its console.
    console_handle = semihosting_call(semihosting::sys_open, open);
    if (console_handle == -1) {
        fall_back_to_uart();
    }
}

bool console_write(const char* text, std::size_t length)
{
    if (!on_uart) {
        const std::uintptr_t write[] = {static_cast<std::uintptr_t>(console_handle),
                                        reinterpret_cast<std::uintptr_t>(text), length};
        // SYS_WRITE answers with the number of bytes it could not write.
        const std::intptr_t not_written = semihosting_call(semihosting::sys_write, write);
        if (!semihosting_unanswered_seen) {
            return not_written == 0;
        }
        fall_back_to_uart();
    }
    return uart_console_write(text, length);
}

void console_drain()
{
    // A semihosting write has reached the host when the call returns.
    if (on_uart) {
        uart_console_drain();
    }
}
