// The console over the board's UART, with a bounded wait: the same on the
// boards of both core families.
//
// A UART whose line nobody reads still sends on a real board. Under an
// emulator whose standard output cannot be written (a full device, a pipe
// whose reader has gone) the UART model never takes the next byte, and an
// unbounded wait would keep the program from its idle loop for good, with
// the emulator retrying the write at full CPU. So the wait gives up, and
// with it the console: the text is lost, as a hosted program's would be,
// and the run goes on to its idle loop.
//
// A semihosting build keeps this console as its fallback, under the names of
// analyser_uart_console.h only; a UART build gives the same functions the
// console's names as well, as aliases that cost no call.
#include "analyser_console.h"
#include "analyser_uart_console.h"

#include "analyser_uart.h"

#include <cstdint>

namespace {

// At 115200 baud one byte takes 87 us; a working UART never keeps its
// buffer full for longer. The wait gives up after 1,000 polls with a pause of
// 64 loop turns between them: at least 200,000 core cycles, over 1 ms even at
// 200 MHz, so a slow line is never taken for a dead one. The polls are few
// and spaced because under QEMU each read of a device register waits for
// QEMU's main loop, which is busy retrying the byte it could not write: a
// poll can take a millisecond there, while the pause runs at full speed.
constexpr std::uint32_t polls_before_giving_up = 1000;
constexpr std::uint32_t pause_turns = 64;

bool given_up = false;

// The wait once the first poll found the transmitter busy: 999 more polls,
// each after a pause. Out of line, since under an emulator, and on a board
// but for the bytes that follow one another into a full buffer, the first
// poll finds it free. The pause stays a loop on every compiler: unrolled
// (Clang's choice, left to itself) it would take a quarter of the cycles
// that the bound above counts on.
[[gnu::noinline, gnu::cold]] bool wait_while_busy()
{
    for (std::uint32_t poll = 1; poll < polls_before_giving_up; ++poll) {
#pragma GCC unroll 1
        for (std::uint32_t turn = 0; turn < pause_turns; ++turn) {
            __asm__ __volatile__("nop");
        }
        if (uart_ready()) {
            return true;
        }
    }
    return false;
}

// The wait for a free transmitter, inlined into each write on every
// compiler: out of line (Clang's choice, left to itself) it cost each byte
// of the report a call and a return, 3.6 to 9.4 % of the whole run.
[[gnu::always_inline]] inline bool wait_until_ready()
{
    return uart_ready() || wait_while_busy();
}

}  // namespace

void uart_console_start()
{
    uart_start();
}

bool uart_console_write(const char* text, std::size_t length)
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

void uart_console_drain()
{
    if (!given_up) {
        wait_until_ready();
    }
}

#ifndef ANALYSER_SEMIHOSTING_CONSOLE
void console_start() __attribute__((alias("uart_console_start")));
bool console_write(const char* text, std::size_t length) __attribute__((alias("uart_console_write")));
void console_drain() __attribute__((alias("uart_console_drain")));
#endif
