// What the Windows live files share of the system around a read.
#ifndef REPORT_CHECK_LIVE_WINDOWS_SYSTEM_H
#define REPORT_CHECK_LIVE_WINDOWS_SYSTEM_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// How often a pipe is looked at: anonymous pipes cannot be waited on, so
// they are polled; a COM port's read returns after as long at most.
constexpr DWORD poll_ms = 5;

// The system's words for an error code, without the full stop and line end.
std::string system_message(DWORD code);

// What a pipe holds now, without waiting: bytes read, 0 for nothing yet, -1
// at its end (every writer closed it) or on an error.
long read_pipe_now(HANDLE pipe, char* chunk, DWORD size);

#endif
