// Traps: a line that says which (mcause) and where (mepc), then the board's
// reset where it has one (analyser_board.h), under QEMU with -no-reboot the
// end of the emulation; otherwise the core sleeps for good. A board that
// hung in a trap would look the same as one that idles after its report; the
// line on the console tells them apart. No interrupt is ever enabled, so
// every trap is an exception: an illegal instruction, a misaligned or
// faulting access, an ecall or ebreak.
#include "analyser_board.h"
#include "analyser_console.h"
#include "analyser_fault.h"

#include <cstdint>

extern "C" [[noreturn]] void report_trap();

// mtvec's target (set by _start), in direct mode: every trap lands here, on
// a 4-byte boundary as mtvec requires. The trap is never returned from, so
// nothing is saved; the stack starts again from the top, since the one in
// use may be the cause.
//
// In a semihosting build, a trap at the semihosting call's ebreak is a call
// that no debugger answered (analyser_semihosting.h): the trap returns to
// the program at semihosting_unanswered, which makes the call fail. t0 and
// t1 are free to use there: the call is a function call, across which they
// are not kept.
extern "C" __attribute__((naked, aligned(4))) void trap_entry()
{
    __asm__ __volatile__(
#ifdef ANALYSER_SEMIHOSTING_CONSOLE
        ".option push\n\t"
        ".option arch, +zicsr\n\t"
        "csrr t0, mepc\n\t"
        "la t1, semihosting_trap_point\n\t"
        "bne t0, t1, 1f\n\t"
        "la t0, semihosting_unanswered\n\t"
        "csrw mepc, t0\n\t"
        "mret\n"
        "1:\n\t"
        ".option pop\n\t"
#endif
        "la sp, __stack_top\n\t"
        "j report_trap");
}

namespace {

bool trapped = false;

[[noreturn]] void reset_board()
{
    if (board::reset_register != 0) {
        *reinterpret_cast<volatile std::uint32_t*>(board::reset_register) = board::reset_request;
    }
    for (;;) {
        // No interrupt is enabled, so nothing wakes the core.
        __asm__ __volatile__("wfi");
    }
}

// binutils 2.40 takes csrr only with the Zicsr extension in -march, and
// GCC 12 then picks the rv64 libgcc for -march=rv32imac_zicsr; so the
// extension is switched on for these instructions alone.
std::uint32_t machine_cause()
{
    std::uint32_t value;
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrr %0, mcause\n\t.option pop" : "=r"(value));
    return value;
}

std::uint32_t machine_exception_pc()
{
    std::uint32_t value;
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\tcsrr %0, mepc\n\t.option pop" : "=r"(value));
    return value;
}

void put_hex(char* digits, std::uint32_t value)
{
    for (int digit = 0; digit < 8; ++digit) {
        digits[digit] = "0123456789abcdef"[(value >> (28 - 4 * digit)) & 0xFu];
    }
}

}  // namespace

extern "C" [[noreturn]] void report_trap()
{
    // A trap while reporting one (the UART itself faulting, say) must not
    // start the report again and again.
    if (trapped) {
        reset_board();
    }
    trapped = true;
    char line[] = "trap mcause 0x00000000 mepc 0x00000000\n";
    put_hex(line + 14, machine_cause());
    put_hex(line + 30, machine_exception_pc());
    stop_with(line, sizeof line - 1);
}

void stop_with(const char* line, std::size_t length)
{
    console_write(line, length);
    console_drain();
    reset_board();
}
