// A command that the checker starts for --run: in a process group of its
// own, the checker the subreaper of all it starts, so that it can be watched
// to its end or ended, whatever it left behind.
#ifndef REPORT_CHECK_LIVE_POSIX_COMMAND_H
#define REPORT_CHECK_LIVE_POSIX_COMMAND_H

#include "capture/report_reader.h"
#include "live/live_capture.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct Command {
    pid_t pid = -1;   // also its process group
    int out = -1;     // read ends of its standard output and error
    int err = -1;
    Clock::time_point start;  // just before it was started
    bool reaped = false;  // the command itself
    int status = 0;
    // The checker is the subreaper of everything the command starts, so the
    // last of them to end is reaped here too, whatever session it moved to.
    pid_t last_pid = -1;
    int last_status = 0;
    bool all_ended = false;
    const std::vector<std::string>* allowed_stderr = nullptr;
    std::string stderr_pending;  // a line of standard error without its line feed yet
};

// Starts `command` (argv style, null-terminated), its standard input
// /dev/null, its standard output and error pipes. False, with `error` set,
// when it cannot be started.
bool start_command(char* const* command, const std::vector<std::string>& allowed_stderr, Command& started,
                   std::string& error);

// Collects every process of the command that has ended; true once none is
// left, the command itself and all it started.
bool reap(Command& command);

// One read of the command's standard error, taken as LiveRead counts it.
void read_stderr(Command& command, LiveRead& live);

// With --console: one read of the command's standard output, which is not
// the capture, counted and dropped so that the command is not held up
// writing it.
void drain_stdout(Command& command, LiveRead& live);

// The command watched for `watch` seconds, how it ended or what of it still
// runs noted in `live`, then the rest of it ended and waited for.
void end_command(Command& command, LiveRead& live, double watch);

// The checker's ends of the command's pipes closed, once it has ended.
void close_command(Command& command);

#endif
