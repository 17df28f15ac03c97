// Start-up of every Cortex-M board: the vector table and the reset handler,
// which does what a C runtime's start-up does on a hosted system before
// main: RAM in order, the console open, the constructors run.
#include "analyser_console.h"
#include "analyser_fault.h"
#include "platform.h"
#include "analyser_stack_paint.h"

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

namespace {

#if defined(__ARM_FP) || defined(__ARM_FEATURE_MVE)
// The FPU (coprocessors 10 and 11, which also carry the M55's vector
// extension) is off after reset and any floating-point instruction would
// fault. Kept out of line so that nothing the compiler schedules before it
// can be a floating-point instruction.
[[gnu::noinline]] void enable_fpu()
{
    volatile std::uint32_t& cpacr = *reinterpret_cast<volatile std::uint32_t*>(0xE000ED88);
    cpacr = cpacr | (0xFu << 20);
    // The new access rights hold only from the next instruction fetch on.
    __asm__ __volatile__("dsb\n\tisb" ::: "memory");
}
#endif

// Fills the stack's reserve below the reset handler's own frame, so that
// the depth the run reached can be read back later (stack_paint.h).
void paint_stack()
{
    std::uint32_t* sp;
    __asm__ __volatile__("mov %0, sp" : "=r"(sp));
    // A margin below the stack pointer for the loop itself.
    volatile std::uint32_t* const end = sp - 16;
    for (volatile std::uint32_t* word = __stack_bottom; word < end; ++word) {
        *word = stack_paint;
    }
}

}  // namespace

extern "C" [[noreturn]] void reset_handler()
{
#if defined(__ARM_FP) || defined(__ARM_FEATURE_MVE)
    enable_fpu();
#endif
    const std::uint32_t* from = __data_load;
    for (std::uint32_t* to = __data_start; to < __data_end; ++to, ++from) {
        *to = *from;
    }
    for (std::uint32_t* word = __bss_start; word < __bss_end; ++word) {
        *word = 0;
    }
    paint_stack();
    // Before anything that could fault, so that a fault can be reported.
    console_start();
    for (auto constructor = __init_array_start; constructor < __init_array_end; ++constructor) {
        (*constructor)();
    }
    program_main();
    idle_forever();
}

namespace {

using handler = void (*)();

}  // namespace

// The handlers of the system exceptions, after the initial stack pointer that
// the linker script puts in front of them. No interrupt is ever enabled, so
// every entry but the first is a fault or an exception nothing raises.
extern "C" __attribute__((section(".vectors"), used)) const handler vector_table[15] = {
    reset_handler,
    fault_entry,  // NMI
    fault_entry,  // HardFault
    fault_entry,  // MemManage (not on the M0)
    fault_entry,  // BusFault (not on the M0)
    fault_entry,  // UsageFault (not on the M0)
    fault_entry,  // SecureFault (M33, M55)
    nullptr,
    nullptr,
    nullptr,
    fault_entry,  // SVCall
    fault_entry,  // DebugMonitor (not on the M0)
    nullptr,
    fault_entry,  // PendSV
    fault_entry,  // SysTick
};
