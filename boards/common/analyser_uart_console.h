// The console over the board's UART (boards/common/console.cpp) under
// names of its own: the semihosting console falls back on it when no
// debugger answers. In a UART build the same functions are the console's
// (analyser_console.h).
#ifndef ANALYSER_UART_CONSOLE_H
#define ANALYSER_UART_CONSOLE_H

#include <cstddef>

extern "C" {
void uart_console_start();
bool uart_console_write(const char* text, std::size_t length);
void uart_console_drain();
}

#endif
