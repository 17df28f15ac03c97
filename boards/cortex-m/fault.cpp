// Faults: a line that says where, then a system reset. A board that hung in
// a fault would look the same as one that idles after its report; a line on
// the console tells them apart, and the reset ends an emulation run with
// -no-reboot, or starts the program again on a board.
#include "analyser_fault.h"

#include "analyser_console.h"

#include <cstdint>

namespace {

[[noreturn]] void report_fault(const std::uint32_t* frame);

}  // namespace

// On exception entry the core has pushed r0-r3, r12, lr, pc and xPSR onto
// the stack in use, which is always the main stack here. The frame is
// taken before any compiled code could push more onto it.
//
// In a semihosting build, a fault whose pc is the semihosting call's bkpt
// is no fault of the program's but a call that no debugger answered
// (analyser_semihosting.h): the handler returns to the program with the pc
// moved on to semihosting_unanswered, which makes the call fail. Only a
// call made outside a handler can be caught so: one made in a handler would
// lock the core up, which is why the console stops calling once a call has
// gone unanswered.
extern "C" __attribute__((naked)) void fault_entry()
{
    __asm__ __volatile__(
        "mrs r0, msp\n\t"
#ifdef ANALYSER_SEMIHOSTING_CONSOLE
        "ldr r1, [r0, #24]\n\t"
        "ldr r2, =semihosting_trap_point\n\t"
        "cmp r1, r2\n\t"
        "bne 1f\n\t"
        "ldr r2, =semihosting_unanswered\n\t"
        "str r2, [r0, #24]\n\t"
        "bx lr\n"
        "1:\n\t"
#endif
        "ldr r1, =%c0\n\t"
        "bx r1\n\t"
        ".ltorg"
        :
        : "i"(report_fault));
}

namespace {

[[noreturn]] void report_fault(const std::uint32_t* frame)
{
    const std::uint32_t pc = frame[6];
    char line[] = "hard fault at pc 0x00000000\n";
    constexpr int first_digit = 19;
    for (int digit = 0; digit < 8; ++digit) {
        line[first_digit + digit] = "0123456789abcdef"[(pc >> (28 - 4 * digit)) & 0xFu];
    }
    stop_with(line, sizeof line - 1);
}

}  // namespace

void stop_with(const char* line, std::size_t length)
{
    console_write(line, length);
    console_drain();
    // SYSRESETREQ in the Application Interrupt and Reset Control Register,
    // with the key that makes the write count.
    volatile std::uint32_t& aircr = *reinterpret_cast<volatile std::uint32_t*>(0xE000ED0C);
    aircr = 0x05FA0004u;
    __asm__ __volatile__("dsb" ::: "memory");
    for (;;) {
        __asm__ __volatile__("wfi");
    }
}
