#include "live/windows_console.h"
#include "live/live_input.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdio>

namespace {

// Ctrl-C and Ctrl-Break arrive on a thread of their own; the read loop sees
// the flag within one poll and ends the command and gives the port back.
volatile std::sig_atomic_t interrupted_by = 0;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: interrupted_by = SIGINT; return TRUE;
    case CTRL_BREAK_EVENT: interrupted_by = SIGBREAK; return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: interrupted_by = SIGTERM; return TRUE;
    default: return FALSE;
    }
}

// The checker's own output as on every other system, line feeds alone: a
// verdict file or --print's report must be the same bytes, and Windows'
// console starts a new line at a line feed all the same.
const bool binary_output = _setmode(_fileno(stdout), _O_BINARY) >= 0 && _setmode(_fileno(stderr), _O_BINARY) >= 0;

} // namespace

bool catch_interruptions(std::string& /*error*/)
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return true;
}

int interrupting_signal() { return interrupted_by; }
