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
extern "C" __attribute__((naked)) void fault_entry()
{
    __asm__ __volatile__(
        "mrs r0, msp\n\t"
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
