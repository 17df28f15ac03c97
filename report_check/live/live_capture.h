// The part of a live read that is the same on every system: what is made of
// the bytes once they have arrived. How they are waited for and read, and
// how a command is started and ended, stay in each system's files,
// live/posix_*.cpp and live/windows_*.cpp.
#ifndef REPORT_CHECK_LIVE_CAPTURE_H
#define REPORT_CHECK_LIVE_CAPTURE_H

#include "capture/report_reader.h"
#include "live/telnet_filter.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);

// A live read under way, from its first byte to its ReadResult.
struct LiveCapture {
    explicit LiveCapture(const std::string& strip) : reader(std::string(), strip) {}

    ReportReader reader;
    LiveRead live;
    std::string text;  // the capture's bytes, as a file's would be kept
    Clock::time_point last_byte;
    TelnetFilter telnet;  // of a console over TCP
};

// `pid`: of the command whose standard output is read, 0 without one.
void start_capture(LiveCapture& capture, double time_limit, double quiet_after, const char* times_from, bool command,
                   long pid);

// How a read loop stopped: `open`, its input had not reached its end;
// `error`, a read failed.
struct ReadEnd {
    bool open = true;
    bool error = false;
};

// Milliseconds the read may still wait for its next byte, bounded by the
// time limit from `start` and, once the report has begun, by the quiet time
// after the last byte; -1: no bound. 0: the read must stop now, and the
// capture says why (timed out or fallen quiet).
long wait_for_next_byte(LiveCapture& capture, Clock::time_point start);

// `start`: what the banner's and TDH line's times count from.
void take_chunk(LiveCapture& capture, const char* chunk, std::size_t size, Clock::time_point start);

// A chunk from a console over TCP: its telnet negotiation taken out first.
void take_socket_chunk(LiveCapture& capture, const char* chunk, std::size_t size, Clock::time_point start);

// Why the console of --console could not be read (`error`, of the last try
// to connect), with what the command said of it once ended.
std::string console_failure(const std::string& error, const LiveRead& live);

// Seconds the command is left to end by itself once the read has stopped;
// `open`: its output had not reached its end.
double watch_before_ending(const LiveCapture& capture, bool open);

// After the read, and after the command (if any) has been ended.
ReadResult finish_capture(LiveCapture& capture, bool read_error);

// A chunk of the command's standard error; `pending` holds a line still
// without its line feed between chunks.
void take_stderr(const std::vector<std::string>& allowed, std::string& pending, const char* chunk, std::size_t size,
                 LiveRead& live);

// The command has ended: a last line without its line feed is still its own.
void flush_stderr(const std::vector<std::string>& allowed, std::string& pending, LiveRead& live);

#endif
