// A board image that faults on purpose after one line: an undefined
// instruction, which every Cortex-M core takes as a hard fault (the M3 and
// later escalate their disabled UsageFault to one). The end-to-end case
// "fault" checks that the board says so on its console and ends the
// emulation, instead of hanging where an idle board would look the same.
#include <cstdio>

int main()
{
    std::puts("about to fault");
    std::fflush(stdout);
    __asm__ __volatile__("udf #0");
    std::puts("survived the fault");
    std::fflush(stdout);
    return 0;
}
