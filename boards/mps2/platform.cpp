// MPS2 boards under semihosting.
#include "platform.h"

void prepare_output()
{
    // Output goes out through semihosting calls to the debugger or emulator.
    // A call that fails returns an error to the C library and nothing more,
    // so there is nothing that could end the program to guard against.
}

void idle_forever()
{
    for (;;) {
        // With no interrupt enabled the core sleeps here for good and the
        // emulator uses no host CPU; the loop only covers a spurious wake-up.
        __asm__ __volatile__("wfi");
    }
}
