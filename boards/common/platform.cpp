// The analysers' platform calls on a board of either core family: wfi is
// both Arm's and RISC-V's name for the sleep that waits for an interrupt.
#include "platform.h"

void prepare_output()
{
    // The reset handler has started the console, and the console bounds its
    // own waits: an output nobody takes loses its text and nothing more.
}

void idle_forever()
{
    for (;;) {
        // With no interrupt enabled the core sleeps here for good and an
        // emulator uses no host CPU; the loop only covers a spurious wake-up.
        __asm__ __volatile__("wfi");
    }
}
