// The checker on Windows' console: its Ctrl-C, Ctrl-Break and closing while
// a live read is under way, which cut it short (interrupting_signal() in
// live/live_input.h), and the checker's own output set to line feeds alone.
#ifndef REPORT_CHECK_LIVE_WINDOWS_CONSOLE_H
#define REPORT_CHECK_LIVE_WINDOWS_CONSOLE_H

#include <string>

// Sets up the handler. Never false, as setting it has nothing to fail on
// that the checker could act upon; `error` is there so that a read starts
// as it does on POSIX (live/posix_signals.h).
bool catch_interruptions(std::string& error);

#endif
