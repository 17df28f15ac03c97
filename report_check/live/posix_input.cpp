#include "live/live_input.h"
#include "live/live_capture.h"
#include "live/posix_command.h"
#include "live/posix_serial.h"
#include "live/posix_signals.h"
#include "live/posix_socket.h"
#include "live/tcp_address.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// One read of `fd` (`socket`: a console over TCP) into the capture; false
// at the end of input or on an error (`read_error` then says which).
bool read_some(int fd, bool socket, LiveCapture& capture, Clock::time_point start, bool& read_error)
{
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        (socket ? take_socket_chunk : take_chunk)(capture, chunk, static_cast<std::size_t>(got), start);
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
// command's end. A command whose console is `fd`, a socket, has its
// standard output drained beside it.
ReadEnd read_until_done(int fd, bool socket, Command* command, LiveCapture& capture, Clock::time_point start)
{
    ReadEnd end;
    while (end.open && !capture.reader.complete() && interrupting_signal() == 0) {
        const long left = wait_for_next_byte(capture, start);
        if (left == 0) {
            break;
        }
        const int wait_ms = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        pollfd fds[4] = {{fd, POLLIN, 0},
                         {signal_fd(), POLLIN, 0},
                         {command != nullptr ? command->err : -1, POLLIN, 0},
                         {command != nullptr && command->out != fd ? command->out : -1, POLLIN, 0}};
        if (poll(fds, 4, wait_ms) < 0) {
            if (errno == EINTR) {
                continue;
            }
            end.error = true;
            break;
        }
        if (fds[0].revents != 0) {
            end.open = read_some(fd, socket, capture, start, end.error);
        }
        if (fds[2].revents != 0) {
            read_stderr(*command, capture.live);
        }
        if (fds[3].revents != 0) {
            drain_stdout(*command, capture.live);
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
    const ReadEnd end = read_until_done(fd, false, nullptr, capture, start);
    return finish_capture(capture, end.error);
}

long milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000) : -1; }

// A console over TCP, read as a device is from the moment of connecting,
// the connection closed once it has been read. The time limit bounds the
// connecting too: a host that does not answer is no reason to wait longer.
bool read_tcp(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    TcpAddress address;
    if (options.baud != 0) {
        error = "--baud applies to a terminal or serial device only";
        return false;
    }
    if (!parse_tcp_address(path, address, error) || !catch_interruptions(error)) {
        return false;
    }
    const Clock::time_point start = Clock::now();
    const Connection connection = connect_tcp(address, milliseconds(options.time_limit));
    if (connection.fd < 0) {
        error = connection.error;
        return false;
    }
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, "connecting", false, 0);
    capture.live.address = address.shown;
    const ReadEnd end = read_until_done(connection.fd, true, nullptr, capture, start);
    close_tcp(connection.fd);
    result = finish_capture(capture, end.error);
    return true;
}

// The console of a command that is its server, connected to once the
// command listens: tried again every few milliseconds, its output and error
// read meanwhile so that it is not held up writing them, until the time
// limit, an interruption or the command's end.
Connection connect_console(const TcpAddress& address, Command& command, LiveCapture& capture)
{
    for (;;) {
        Connection made = connect_tcp(address, 100);
        if (made.fd >= 0) {
            capture.live.connect_seconds = seconds_since(command.start);
        }
        if (made.fd >= 0 || !made.refused || interrupting_signal() != 0 || command.all_ended) {
            return made;
        }
        if (wait_for_next_byte(capture, command.start) == 0) {
            made.error += " (tried for " + std::to_string(static_cast<long>(capture.live.time_limit)) +
                          " s, the time limit)";
            return made;
        }
        pollfd fds[3] = {{signal_fd(), POLLIN, 0}, {command.err, POLLIN, 0}, {command.out, POLLIN, 0}};
        if (poll(fds, 3, 20) > 0) {
            drain_signal_pipe();
            reap(command);
            if (fds[1].revents != 0) {
                read_stderr(command, capture.live);
            }
            if (fds[2].revents != 0) {
                drain_stdout(command, capture.live);
            }
        }
    }
}

} // namespace

bool read_capture(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    if (is_tcp_address(path)) {
        return read_tcp(path, options, result, error);
    }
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
    TcpAddress console;
    if (options.console != nullptr && !parse_tcp_address(options.console, console, error)) {
        return false;
    }
    Command running;
    if (!catch_interruptions(error) || !start_command(command, options.allowed_stderr, running, error)) {
        return false;
    }
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, "the start of the command", true,
                  static_cast<long>(running.pid));
    Connection input;
    input.fd = running.out;
    if (options.console != nullptr) {
        capture.live.address = console.shown;
        input = connect_console(console, running, capture);
    }
    const ReadEnd end = input.fd >= 0 ? read_until_done(input.fd, options.console != nullptr, &running, capture,
                                                        running.start)
                                      : ReadEnd{};
    // The command is ended before its console's connection is closed: a
    // server that quits when its client goes would be taken for a port that
    // stopped by itself.
    end_command(running, capture.live, watch_before_ending(capture, end.open));
    close_command(running);
    if (options.console != nullptr && input.fd >= 0) {
        close_tcp(input.fd);
    }
    if (input.fd < 0) {
        error = console_failure(input.error, capture.live);
        return false;
    }
    result = finish_capture(capture, end.error);
    return true;
}
