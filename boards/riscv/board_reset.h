// How a RISC-V board ends a run that went wrong, after its one line on the
// console: a system reset where the machine has one (under QEMU with
// -no-reboot it ends the emulation), otherwise the core parked for good.
// Each board folder implements it in reset.cpp.
#ifndef BOARD_RESET_H
#define BOARD_RESET_H

[[noreturn]] void reset_board();

#endif
