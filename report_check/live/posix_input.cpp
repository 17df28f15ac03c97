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
ReadResult read_live(int fd, Command* command, const LiveOptions& options, Clock::time_point start,
                     const char* times_from)
{
    LiveCapture capture;
    start_capture(capture, options.time_limit, options.quiet_after, times_from, command != nullptr,
                  command != nullptr ? static_cast<long>(command->pid) : 0);
    bool open = true;
    bool read_error = false;

    while (open && !capture.reader.complete() && interrupting_signal() == 0) {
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
            read_error = true;
            break;
        }
        if (fds[0].revents != 0) {
            open = read_some(fd, capture, start, read_error);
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
    if (command != nullptr) {
        end_command(*command, capture.live, watch_before_ending(capture, open));
    }
    return finish_capture(capture, read_error);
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
            result = read_report(in);
            if (!standard_input) {
                std::fclose(in);
            }
            return true;
        }
        error = std::string("cannot read: ") + std::strerror(errno);
    } else if (catch_interruptions(error) && terminal) {
        LineSettings line;
        if (set_raw_line(fd, options.baud, line, error)) {
            result = read_live(fd, nullptr, options, Clock::now(), "opening the device");
        }
        restore_line(line);
    } else if (error.empty()) {
        result = read_live(fd, nullptr, options, Clock::now(),
                           standard_input ? "the start" : "opening the input");
    }
    if (!standard_input) {
        close(fd);
    }
    return error.empty();
}

bool run_and_read(char* const* command, const LiveOptions& options, ReadResult& result, std::string& error)
{
    if (!catch_interruptions(error)) {
        return false;
    }
    Command started;
    if (!start_command(command, options.allowed_stderr, started, error)) {
        return false;
    }
    result = read_live(started.out, &started, options, started.start, "the start of the command");
    return true;
}
