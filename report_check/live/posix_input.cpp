#include "live/live_input.h"
#include "live/live_capture.h"
#include "live/posix_command.h"
#include "live/posix_serial.h"
#include "live/posix_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// One read of `fd` into the capture; false at the end of input or on an
// error (`read_error` then says which).
bool read_some(int fd, LiveCapture& capture, Clock::time_point start, bool& read_error)
{
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        take_chunk(capture, chunk, static_cast<std::size_t>(got), start);
        return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    // A terminal whose other side has gone reads as EIO.
    read_error = got < 0 && errno != EIO;
    return false;
}

// Reads `fd` until the report's TDH line, the end of input, the time limit,
// a report that fell quiet, an interrupting signal or, with a command, the
// command's end.
ReadEnd read_until_done(int fd, Command* command, LiveCapture& capture, Clock::time_point start)
{
    ReadEnd end;
    while (end.open && !capture.reader.complete() && interrupting_signal() == 0) {
        const long left = wait_for_next_byte(capture, start);
        if (left == 0) {
            break;
        }
        const int wait_ms = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        pollfd fds[3] = {{fd, POLLIN, 0},
                         {signal_fd(), POLLIN, 0},
                         {command != nullptr ? command->err : -1, POLLIN, 0}};
        if (poll(fds, 3, wait_ms) < 0) {
            if (errno == EINTR) {
                continue;
            }
            end.error = true;
            break;
        }
        if (fds[0].revents != 0) {
            end.open = read_some(fd, capture, start, end.error);
        }
        if (fds[2].revents != 0) {
            read_stderr(*command, capture.live);
        }
        if (fds[1].revents != 0) {
            drain_signal_pipe();
            // The command's own end is not the end of its output: a
            // process it started may hold the pipe and still be writing.
            if (command != nullptr) {
                reap(*command);
            }
        }
    }
    return end;
}

// A capture that no command of the checker's writes, read live.
ReadResult read_live(int fd, const LiveOptions& options, Clock::time_point start, const char* times_from)
{
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, times_from, false, 0);
    const ReadEnd end = read_until_done(fd, nullptr, capture, start);
    return finish_capture(capture, end.error);
}

} // namespace

bool read_capture(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    const bool standard_input = std::strcmp(path, "-") == 0;
    // Not blocking, so that neither a FIFO without a writer nor a serial
    // line without carrier holds up the open itself.
    const int fd = standard_input ? STDIN_FILENO : open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat status {};
    const bool stored = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const bool terminal = !standard_input && isatty(fd) != 0;
    if (S_ISDIR(status.st_mode)) {
        error = "it is a directory, not a capture";
    } else if (options.baud != 0 && !terminal) {
        error = "--baud applies to a terminal or serial device only";
    } else if (stored) {
        std::FILE* in = standard_input ? stdin : fdopen(fd, "rb");
        if (in != nullptr) {
            result = read_report(in, options.strip);
            if (!standard_input) {
                std::fclose(in);
            }
            return true;
        }
        error = std::string("cannot read: ") + std::strerror(errno);
    } else if (catch_interruptions(error) && terminal) {
        LineSettings line;
        if (set_raw_line(fd, options.baud, line, error)) {
            result = read_live(fd, options, Clock::now(), "opening the device");
        }
        restore_line(line);
    } else if (error.empty()) {
        result = read_live(fd, options, Clock::now(),
                           standard_input ? "the start" : "opening the input");
    }
    if (!standard_input) {
        close(fd);
    }
    return error.empty();
}

// Step for step as in live/windows_input.cpp, so that the two read side by side.
bool run_and_read(char* const* command, const LiveOptions& options, ReadResult& result, std::string& error)
{
    Command running;
    if (!catch_interruptions(error) || !start_command(command, options.allowed_stderr, running, error)) {
        return false;
    }
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, "the start of the command", true,
                  static_cast<long>(running.pid));
    const ReadEnd end = read_until_done(running.out, &running, capture, running.start);
    end_command(running, capture.live, watch_before_ending(capture, end.open));
    close_command(running);
    result = finish_capture(capture, end.error);
    return true;
}
