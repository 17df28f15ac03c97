// Start-up of every Cortex-M board: the vector table and the reset handler,
// which switches the FPU on and then does what a C runtime's start-up does
// on a hosted system before main (analyser_c_runtime.h).
#include "analyser_c_runtime.h"
#include "analyser_fault.h"

#include <cstdint>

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

}  // namespace

extern "C" [[noreturn]] void reset_handler()
{
#if defined(__ARM_FP) || defined(__ARM_FEATURE_MVE)
    enable_fpu();
#endif
    start_program();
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
