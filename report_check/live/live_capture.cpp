#include "live/live_capture.h"
#include "live/live_input.h"

#include <algorithm>
#include <string_view>
#include <utility>

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void start_capture(LiveCapture& capture, double time_limit, double quiet_after, const char* times_from, bool command,
                   long pid)
{
    LiveRead& live = capture.live;
    live.live = true;
    live.times_from = times_from;
    live.time_limit = time_limit;
    live.quiet_after = quiet_after;
    live.command = command;
    live.pid = pid;
}

namespace {

// Rounded up, so that a wait of this long has reached `until`.
long milliseconds_until(Clock::time_point from, double seconds, Clock::time_point now)
{
    const auto until = from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

} // namespace

long wait_for_next_byte(LiveCapture& capture, Clock::time_point start)
{
    LiveRead& live = capture.live;
    const Clock::time_point now = Clock::now();
    long left = -1;
    if (live.time_limit > 0) {
        left = milliseconds_until(start, live.time_limit, now);
        if (left <= 0) {
            live.timed_out = true;
            return 0;
        }
    }
    if (live.quiet_after > 0 && capture.reader.banner_found()) {
        const long quiet = milliseconds_until(capture.last_byte, live.quiet_after, now);
        if (quiet <= 0) {
            live.fell_quiet = true;
            return 0;
        }
        left = left < 0 ? quiet : std::min(left, quiet);
    }
    return left;
}

void take_chunk(LiveCapture& capture, const char* chunk, std::size_t size, Clock::time_point start)
{
    LiveRead& live = capture.live;
    live.bytes += static_cast<long>(size);
    capture.last_byte = Clock::now();
    // A command's output is the capture itself; only what a device or FIFO
    // sent is kept as received, for the hints about a shared device.
    if (!live.command) {
        constexpr std::size_t kept = 256 * 1024;
        live.received.append(chunk, std::min(size, kept - std::min(kept, live.received.size())));
    }
    capture.text.append(chunk, std::min(size, kept_capture_bytes - capture.text.size()));
    capture.reader.feed(chunk, size);
    if (live.banner_seconds < 0 && capture.reader.banner_found()) {
        live.banner_seconds = seconds_since(start);
    }
    if (live.tdh_seconds < 0 && capture.reader.complete()) {
        live.tdh_seconds = seconds_since(start);
    }
}

void take_socket_chunk(LiveCapture& capture, const char* chunk, std::size_t size, Clock::time_point start)
{
    std::string console;
    capture.telnet.filter(chunk, size, console);
    capture.live.telnet_bytes = capture.telnet.removed();
    if (!console.empty()) {
        take_chunk(capture, console.data(), console.size(), start);
    }
}

std::string console_failure(const std::string& error, const LiveRead& live)
{
    std::string why = error;
    if (live.ended_by_itself) {
        why += "; the command ended by itself, " + live.how_it_ended + ", before it accepted the connection";
    }
    if (live.stderr_bytes > 0) {
        why += "; its standard error began: " + live.stderr_text.substr(0, live.stderr_text.find('\n'));
    }
    return why;
}

// A command closes its output as it ends, and the end of input can arrive
// before the system reports the exit: wait for that report rather than take
// a command that is ending for one still running.
double watch_before_ending(const LiveCapture& capture, bool open)
{
    return !open ? end_grace : capture.reader.complete() ? watch_after_report : 0;
}

ReadResult finish_capture(LiveCapture& capture, bool read_error)
{
    ReadResult result = capture.reader.finish();
    result.text = std::move(capture.text);
    result.read_error = read_error;
    capture.live.lines = capture.reader.lines();
    capture.live.ended_after_line = capture.live.ended_by_itself ? capture.reader.lines() : 0;
    result.live = capture.live;
    return result;
}

namespace {

// One line the command wrote on standard error (`terminated`: with its line
// feed): a line the user expects of the emulator is only noted; anything
// else is counted, and its beginning kept to be shown.
void stderr_line(const std::vector<std::string>& allowed, std::string_view line, bool terminated, LiveRead& live)
{
    std::string_view text = line;
    while (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    if (terminated && std::find(allowed.begin(), allowed.end(), text) != allowed.end()) {
        if (live.allowed_stderr_lines++ == 0) {
            live.allowed_stderr_first = std::string(text);
        }
        return;
    }
    constexpr std::size_t kept = 4096;
    const std::size_t size = line.size() + (terminated ? 1 : 0);
    live.stderr_bytes += static_cast<long>(size);
    live.stderr_text.append(line.data(), std::min(line.size(), kept - std::min(kept, live.stderr_text.size())));
    if (terminated && live.stderr_text.size() < kept) {
        live.stderr_text += '\n';
    }
}

} // namespace

// Standard error is taken line by line; a line longer than any allowed one
// is counted as it comes.
void take_stderr(const std::vector<std::string>& allowed, std::string& pending, const char* chunk, std::size_t size,
                 LiveRead& live)
{
    std::string_view rest(chunk, size);
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
        pending.append(rest.data(), end);
        stderr_line(allowed, pending, true, live);
        pending.clear();
    }
    pending.append(rest.data(), rest.size());
    if (pending.size() > 4096) {
        stderr_line(allowed, pending, false, live);
        pending.clear();
    }
}

void flush_stderr(const std::vector<std::string>& allowed, std::string& pending, LiveRead& live)
{
    if (!pending.empty()) {
        stderr_line(allowed, pending, false, live);
        pending.clear();
    }
}
