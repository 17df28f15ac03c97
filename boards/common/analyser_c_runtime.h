// What a C runtime's start-up does on a hosted system before main, for the
// reset handler of every board (the Cortex-M and RISC-V start-ups): RAM in
// order, the console open, the constructors run, then main and the idle
// loop. The reset handler first does what its core needs (the FPU switched
// on), then calls start_program().
#ifndef ANALYSER_C_RUNTIME_H
#define ANALYSER_C_RUNTIME_H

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

namespace start_up {

// Fills the stack's reserve below the caller's own frame, so that the depth
// the run reached can be read back later (analyser_stack_paint.h).
[[gnu::always_inline]] inline void paint_stack()
{
    std::uint32_t* sp;
#if defined(__riscv)
    __asm__ __volatile__("mv %0, sp" : "=r"(sp));
#else
    __asm__ __volatile__("mov %0, sp" : "=r"(sp));
#endif
    // A margin below the stack pointer for the loop itself.
    volatile std::uint32_t* const end = sp - 16;
    for (volatile std::uint32_t* word = __stack_bottom; word < end; ++word) {
        *word = stack_paint;
    }
}

}  // namespace start_up

// Inlined into the reset handler, so that it costs no call and no frame of
// its own: the stack's depth and the image's size are as if written there.
[[noreturn, gnu::always_inline]] inline void start_program()
{
    const std::uint32_t* from = __data_load;
    for (std::uint32_t* to = __data_start; to < __data_end; ++to, ++from) {
        *to = *from;
    }
    for (std::uint32_t* word = __bss_start; word < __bss_end; ++word) {
        *word = 0;
    }
    start_up::paint_stack();
    // Before anything that could fault, so that a fault can be reported.
    console_start();
    for (auto constructor = __init_array_start; constructor < __init_array_end; ++constructor) {
        (*constructor)();
    }
    program_main();
    idle_forever();
}

#endif
