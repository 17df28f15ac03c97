// A board image that faults on purpose after one line: an undefined
// instruction, which every Cortex-M core takes as a hard fault (the M3 and
// later escalate their disabled UsageFault to one), and which a RISC-V core
// takes as an illegal-instruction trap. The end-to-end case "fault" checks
// that the board says so on its console and ends the emulation, instead of
// hanging where an idle board would look the same.
#include <cstdio>

int main()
{
    std::puts("about to fault");
    std::fflush(stdout);
#if defined(__riscv)
    __asm__ __volatile__("unimp");
#else
    __asm__ __volatile__("udf #0");
#endif
    std::puts("survived the fault");
    std::fflush(stdout);
    return 0;
}
