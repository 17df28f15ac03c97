// What a board does when the core faults: one line on the console, then a
// system reset. Under QEMU with -no-reboot the reset ends the emulation.
// Each core family brings its own (boards/cortex-m/fault.cpp,
// boards/riscv/trap.cpp); the system calls stop with it.
#ifndef ANALYSER_FAULT_H
#define ANALYSER_FAULT_H

#include <cstddef>

// The handler of every fault exception.
extern "C" void fault_entry();

// Writes the line (ending in a line feed) on the console and resets the
// system.
[[noreturn]] void stop_with(const char* line, std::size_t length);

#endif
