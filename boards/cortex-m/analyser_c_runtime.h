// The reset handler of every board: what a C runtime's start-up does on a
// hosted system before main (RAM in order, the console open, the
// constructors run), then main and the idle loop.
#ifndef ANALYSER_C_RUNTIME_H
#define ANALYSER_C_RUNTIME_H

extern "C" [[noreturn]] void reset_handler();

// What the core needs before any of that (the FPU switched on), from the
// start-up of its core family; the reset handler's first call. Out of line,
// so that nothing the compiler schedules before it can depend on it.
void prepare_core();

#endif
