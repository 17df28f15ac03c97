// A command that the checker starts for --run: in a job object, so that it
// and everything it starts can be watched to their end or ended together.
#ifndef REPORT_CHECK_LIVE_WINDOWS_COMMAND_H
#define REPORT_CHECK_LIVE_WINDOWS_COMMAND_H

#include "capture/report_reader.h"
#include "live/live_capture.h"
#include "live/windows_system.h"

#include <string>
#include <vector>

// A command that the checker started: the process, the job object that
// holds it and everything it starts, and its standard output and error.
struct Command {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE job = nullptr;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
    Clock::time_point start;  // just before it was started
    std::string stderr_pending;
    const std::vector<std::string>* allowed_stderr = nullptr;
};

// Starts `command` (argv style, null-terminated), its standard input NUL,
// its standard output and error pipes. False, with `error` set, when it
// cannot be started.
bool start_command(char* const* command, const std::vector<std::string>& allowed_stderr, Command& running,
                   std::string& error);

// What the command's standard error holds now, taken as LiveRead counts it.
void read_stderr(Command& command, LiveRead& live);

// With --console: what the command's standard output holds now, which is
// not the capture, counted and dropped so that the command is not held up
// writing it.
void drain_stdout(Command& command, LiveRead& live);

// Whether the command and everything it started have ended.
bool all_ended(const Command& command);

// The command watched for `watch` seconds, then, if anything of it still
// runs, the whole job ended; its standard error read to that point.
void end_command(Command& command, LiveRead& live, double watch);

// The checker's handles of the command closed, once it has ended; the job's
// last handle closing ends whatever might still be in it.
void close_command(Command& command);

#endif
