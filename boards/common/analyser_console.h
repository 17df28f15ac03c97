// The board's console, the program's standard output, on the boards of both
// core families (boards/cortex-m/, boards/riscv/): the UART (console.cpp),
// or the debugger through semihosting with the UART as its fallback
// (semihosting_console.cpp), as ANALYSER_CONSOLE chooses.
#ifndef ANALYSER_CONSOLE_H
#define ANALYSER_CONSOLE_H

#include <cstddef>

// Starts the console. Called once by the reset handler, before main.
void console_start();

// Writes the bytes out; false when they were not all taken. When the UART
// stops taking bytes, the console is given up: this and every later write
// lose their text and return at once. (A debugger that stops answering
// hands the console to the UART instead.)
bool console_write(const char* text, std::size_t length);

// Waits until the UART has taken the last byte, so that a reset that
// follows does not cut it off. (A semihosting write has ended when its call
// returns.)
void console_drain();

#endif
