// The semihosting call on a RISC-V core: the operation in a0, the parameter
// block in a1, the answer in a0, and an ebreak between two instructions that
// do nothing (slli and srai of x0), which tell a debugger that this ebreak
// is a semihosting call. The three are uncompressed and in one aligned
// block, so that a debugger can read them together. Without a debugger the
// ebreak traps, and trap_entry (trap.cpp) turns it back into an unanswered
// call by resuming at semihosting_unanswered.
#include "analyser_semihosting.h"

extern "C" __attribute__((naked, aligned(16))) std::intptr_t semihosting_call(std::uintptr_t, const void*)
{
    __asm__ __volatile__(
        ".option push\n\t"
        ".option norvc\n\t"
        "slli zero, zero, 0x1f\n"
        ".global semihosting_trap_point\n"
        "semihosting_trap_point:\n\t"
        "ebreak\n\t"
        "srai zero, zero, 7\n\t"
        ".option pop\n\t"
        "ret\n"
        ".global semihosting_unanswered\n"
        "semihosting_unanswered:\n\t"
        "la a1, semihosting_unanswered_seen\n\t"
        "li a0, 1\n\t"
        "sb a0, 0(a1)\n\t"
        "li a0, -1\n\t"
        "ret");
}
