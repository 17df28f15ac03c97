// Start-up of every RISC-V board: what a C runtime's start-up does on a
// hosted system before main. The core starts at _start with nothing set up;
// _start gives it the registers compiled code relies on, reset_handler puts
// RAM in order, opens the console and runs the constructors and main.
#include "analyser_console.h"
#include "analyser_stack_paint.h"
#include "platform.h"

#include <cstdint>

// Placed by the linker script (sections.ld).
extern "C" {
extern const std::uint32_t __data_load[];
extern std::uint32_t __data_start[];
extern std::uint32_t __data_end[];
extern std::uint32_t __bss_start[];
extern std::uint32_t __bss_end[];
extern std::uint32_t __stack_bottom[];
extern void (*const __init_array_start[])();
extern void (*const __init_array_end[])();
}

// C++ code may not call main by name; the start-up reaches it by its
// symbol, as a C runtime's start-up does.
extern "C" int program_main() __asm__("main");

extern "C" [[noreturn]] void reset_handler();

// The first instruction of the image (sections.ld puts .text.start first):
// the HiFive1 jumps to the start of its flash, the virt machine to the ELF
// entry. Registers before any compiled code runs:
// - mtvec, so that even a trap in the start-up is reported (trap.cpp;
//   .option arch for csrw as there);
// - the FPU, where there is one: it is off after reset (mstatus.FS = 0) and
//   the first floating-point instruction would trap;
// - sp at the top of RAM; tp at the thread-local block, the one thread's
//   copy of the C library's thread-local data (picolibc's errno), if any.
// No global pointer: the linker script defines no __global_pointer$, so the
// linker never makes an access relative to gp.
extern "C" __attribute__((naked, section(".text.start"))) void _start()
{
    __asm__ __volatile__(
        ".option push\n\t"
        ".option arch, +zicsr\n\t"
        "la t0, trap_entry\n\t"
        "csrw mtvec, t0\n\t"
#ifdef __riscv_flen
        "li t0, 1 << 13\n\t"  // mstatus.FS = Initial
        "csrs mstatus, t0\n\t"
#endif
        ".option pop\n\t"
        "la sp, __stack_top\n\t"
        "la tp, __tls_start\n\t"
        "j reset_handler");
}

namespace {

// Fills the stack's reserve below the reset handler's own frame, so that
// the depth the run reached can be read back later (stack_paint.h).
void paint_stack()
{
    std::uint32_t* sp;
    __asm__ __volatile__("mv %0, sp" : "=r"(sp));
    // A margin below the stack pointer for the loop itself.
    volatile std::uint32_t* const end = sp - 16;
    for (volatile std::uint32_t* word = __stack_bottom; word < end; ++word) {
        *word = stack_paint;
    }
}

}  // namespace

extern "C" [[noreturn]] void reset_handler()
{
    const std::uint32_t* from = __data_load;
    for (std::uint32_t* to = __data_start; to < __data_end; ++to, ++from) {
        *to = *from;
    }
    for (std::uint32_t* word = __bss_start; word < __bss_end; ++word) {
        *word = 0;
    }
    paint_stack();
    console_start();
    for (auto constructor = __init_array_start; constructor < __init_array_end; ++constructor) {
        (*constructor)();
    }
    program_main();
    idle_forever();
}
