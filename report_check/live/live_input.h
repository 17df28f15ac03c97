// Captures that are still being written: a pipe, a FIFO, a terminal or a
// serial line, a console reached over TCP, or the standard output (or TCP
// console) of a command that the checker starts itself. They have no end (the analysers idle after their report, and a
// console stays open), so they are read up to the first complete report, or
// until a time limit passes. One interface, a set of files for each system
// around its read loop: live/posix_input.cpp (poll) with posix_command (fork
// and exec), posix_serial (termios), posix_socket and posix_signals;
// live/windows_input.cpp (pipes) with windows_command (a job object),
// windows_serial (COM ports), windows_socket (Winsock) and windows_console
// (Ctrl-C and Ctrl-Break). Both read a TCP address (tcp_address) and take
// telnet's negotiation out (telnet_filter) alike.
// What is made of the bytes once read is shared (live/live_capture.h), so
// that the two builds cannot come to read a capture differently.
#ifndef REPORT_CHECK_LIVE_INPUT_H
#define REPORT_CHECK_LIVE_INPUT_H

#include "capture/report_reader.h"

#include <string>
#include <vector>

// Seconds a live read may take unless told otherwise: time to reset a board
// after starting the checker, plus the report at 9600 baud (about 20 s).
constexpr double default_time_limit = 60;

// Seconds with no byte after which a read whose report has begun ends: a
// board that stopped printing mid-report (a hang, an unflushed buffer) is
// judged then, not at the time limit. A report arrives in under 2 s at
// 115200 baud and in about 20 s at 9600, its lines never seconds apart.
constexpr double default_quiet_after = 5;

// Seconds a command has to end after SIGTERM before it gets SIGKILL.
constexpr double end_grace = 1;

// Seconds a command is watched after its report is complete before it is
// ended: a port that returns from main or faults right after its last line
// must be seen to end by itself, not be ended by the checker first.
constexpr double watch_after_report = 0.5;

struct LiveOptions {
    double time_limit = default_time_limit;  // 0: none
    double quiet_after = default_quiet_after; // 0: never
    long baud = 0;                           // 0: keep the line's speed
    std::vector<std::string> allowed_stderr; // lines a command may write on standard error
    std::string strip;                       // --strip, for every capture, stored or live; empty: none
    const char* console = nullptr;           // --console tcp:HOST:PORT: the command's console; null: its output
};

// Reads the capture at `path` ("-": standard input; "tcp:HOST:PORT": a
// console over TCP, connected to and read as a device): a regular file to
// its end, anything else live. A terminal or serial device is set to raw 8N1 (and
// to options.baud) while it is read, and given back its settings after.
// False, with `error` set, when it cannot be opened or set up.
bool read_capture(const char* path, const LiveOptions& options, ReadResult& result, std::string& error);

// Starts `command` (argv style, null-terminated) in a process group of its
// own, its standard output a pipe read live (with options.console, the
// console it serves on that address instead, connected to once it listens,
// the output drained unread) and its standard error another, then ends the
// whole group and waits for the command. False, with `error` set, when it
// cannot be started or its console cannot be connected to.
bool run_and_read(char* const* command, const LiveOptions& options, ReadResult& result, std::string& error);

// The signal (SIGINT, SIGTERM, SIGHUP) that cut a live read short, or 0.
int interrupting_signal();

#endif
