// Start-up of the MPS2 boards: the vector table and the reset handler, which
// enables the FPU and hands over to the C library's start-up. That start-up
// (newlib's semihosting crt0) clears .bss, opens standard output, runs the
// constructors and calls main.
#include <cstdint>
#include <cstdlib>

extern "C" [[noreturn]] void _start();

extern "C" [[noreturn]] void reset_handler()
{
#if defined(__ARM_FP)
    // The FPU (coprocessors 10 and 11) is off after reset and any floating-
    // point instruction would fault; the C library's start-up may already use
    // one, so full access is granted before anything else runs.
    volatile std::uint32_t& cpacr = *reinterpret_cast<volatile std::uint32_t*>(0xE000ED88);
    cpacr = cpacr | (0xFu << 20);
    // The new access rights hold only from the next instruction fetch on.
    __asm__ __volatile__("dsb\n\tisb" ::: "memory");
#endif
    _start();
}

namespace {

// No interrupt is ever enabled, so only a fault lands here. Ending the
// emulator (through semihosting) makes it visible at once, as a cut-short
// report, rather than as a board that hangs.
[[noreturn]] void fault_handler()
{
    std::_Exit(EXIT_FAILURE);
}

using handler = void (*)();

}  // namespace

// The handlers of the system exceptions, after the initial stack pointer that
// the linker script puts in front of them at address 0.
extern "C" __attribute__((section(".vectors"), used)) const handler vector_table[15] = {
    reset_handler,
    fault_handler,  // NMI
    fault_handler,  // HardFault
    fault_handler,  // MemManage
    fault_handler,  // BusFault
    fault_handler,  // UsageFault
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    fault_handler,  // SVCall
    fault_handler,  // DebugMonitor
    nullptr,
    fault_handler,  // PendSV
    fault_handler,  // SysTick
};
