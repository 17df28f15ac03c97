// The HiFive1 resets itself through the watchdog of its always-on domain,
// which QEMU's sifive_e machine does not model (the domain is an empty
// device there): a trap is reported and the core then sleeps for good, so
// the emulation goes on, idle, until it is ended from outside.
#include "board_reset.h"

void reset_board()
{
    for (;;) {
        // No interrupt is enabled, so nothing wakes the core.
        __asm__ __volatile__("wfi");
    }
}
