// The semihosting call on a Cortex-M core: bkpt 0xab, the operation in r0
// and the parameter block in r1, the answer in r0. A debugger halts the core
// there, carries the call out and resumes it after the bkpt. Without one the
// bkpt is a hard fault, which fault_entry (fault.cpp) turns back into an
// unanswered call by resuming at semihosting_unanswered. Written out in full
// so that those two addresses are the only ones a call can trap or resume at.
#include "analyser_semihosting.h"

// The labels are plain ones, not Thumb function symbols, so that their
// addresses have no Thumb bit and compare equal to a stacked pc.
extern "C" __attribute__((naked)) std::intptr_t semihosting_call(std::uintptr_t, const void*)
{
    __asm__ __volatile__(
        ".global semihosting_trap_point\n"
        "semihosting_trap_point:\n\t"
        "bkpt 0xab\n\t"
        "bx lr\n"
        ".global semihosting_unanswered\n"
        "semihosting_unanswered:\n\t"
        "ldr r1, =semihosting_unanswered_seen\n\t"
        "movs r0, #1\n\t"
        "strb r0, [r1]\n\t"
        "ldr r0, =-1\n\t"
        "bx lr\n\t"
        ".ltorg");
}
