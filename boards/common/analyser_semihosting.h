// Semihosting: calls that a debugger attached to the core (or an emulator
// that plays one) carries out on the host for the program. The Arm and
// RISC-V conventions share the operations and their parameter blocks; only
// the instruction that makes the call differs, so each core family brings
// semihosting_call (boards/cortex-m/semihosting_call.cpp,
// boards/riscv/semihosting_call.cpp).
//
// With no debugger the call's instruction traps. The board's fault or trap
// handler recognises the trap by its address, semihosting_trap_point, and
// resumes the program at semihosting_unanswered instead, which marks the
// debugger absent and makes the call return -1: a call that nobody answers
// never becomes a fault.
#ifndef ANALYSER_SEMIHOSTING_H
#define ANALYSER_SEMIHOSTING_H

#include <cstdint>

namespace semihosting {

// The operations used, by the numbers a debugger answers them under (the
// same on Arm and RISC-V).
constexpr std::uintptr_t sys_open = 0x01;
constexpr std::uintptr_t sys_write = 0x05;

// SYS_OPEN's mode for "w", and the special file name ":tt", the debugger's
// console.
constexpr std::uintptr_t open_mode_write = 4;

}  // namespace semihosting

extern "C" {

// Makes the call: the host's answer, or -1 with semihosting_unanswered_seen
// set when no debugger answered.
std::intptr_t semihosting_call(std::uintptr_t operation, const void* parameters);

// Set, for good, once a call has trapped for want of a debugger. The
// handlers name the two labels inside semihosting_call in their assembly
// only: semihosting_trap_point, the trapping instruction, and
// semihosting_unanswered, where the program resumes after such a trap.
extern volatile bool semihosting_unanswered_seen;
}

#endif
