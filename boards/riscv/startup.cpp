// Start-up of every RISC-V board. The core starts at _start with nothing set
// up; _start gives it the registers compiled code relies on, then jumps to
// the reset handler (boards/common/analyser_c_runtime.h).
#include "analyser_c_runtime.h"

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

extern "C" [[noreturn]] void reset_handler()
{
    start_program();
}
