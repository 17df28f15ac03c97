#include "live/live_input.h"
#include "live/live_capture.h"
#include "live/posix_serial.h"
#include "live/posix_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool readable_now(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

struct Command {
    pid_t pid = -1;   // also its process group
    int out = -1;     // read ends of its standard output and error
    int err = -1;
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

// Collects every process of the command that has ended; true once none is
// left, the command itself and all it started.
bool reap(Command& command)
{
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(-1, &status, WNOHANG);
        if (got > 0) {
            if (got == command.pid) {
                command.reaped = true;
                command.status = status;
            }
            command.last_pid = got;
            command.last_status = status;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            command.all_ended = got < 0 && errno == ECHILD;
            return command.all_ended;
        }
    }
}

// Every process below the checker, found through the parent of each process
// in /proc: those that left the command's process group or session, and
// those whose parent still lives, are not re-parented to the checker yet.
std::vector<pid_t> descendants()
{
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, its parent
    if (DIR* dir = opendir("/proc")) {
        while (const dirent* entry = readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') {
                continue;
            }
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
            std::FILE* stat = std::fopen(path, "r");
            if (stat == nullptr) {
                continue;
            }
            char text[1024];
            const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
            std::fclose(stat);
            text[got] = '\0';
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const char* after_name = std::strrchr(text, ')');
            char state = 0;
            long parent = 0;
            if (after_name != nullptr && std::sscanf(after_name + 1, " %c %ld", &state, &parent) == 2) {
                parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
            }
        }
        closedir(dir);
    }
    std::vector<pid_t> found{getpid()};
    for (std::size_t next = 0; next < found.size(); next++) {
        for (const auto& [pid, parent] : parents) {
            if (parent == found[next]) {
                found.push_back(pid);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

// The command's process group while the command lives (later its number may
// belong to someone else), and every process it started, wherever it went.
void signal_all(const Command& command, int number)
{
    if (!command.reaped) {
        kill(-command.pid, number);
    }
    for (const pid_t pid : descendants()) {
        kill(pid, number);
    }
}

std::string how_it_ended(int status)
{
    if (WIFEXITED(status)) {
        return "with exit status " + std::to_string(WEXITSTATUS(status));
    }
    const int number = WTERMSIG(status);
    return "killed by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
}

void read_stderr(Command& command, LiveRead& live)
{
    char chunk[4096];
    const ssize_t got = read(command.err, chunk, sizeof chunk);
    if (got > 0) {
        take_stderr(*command.allowed_stderr, command.stderr_pending, chunk, static_cast<std::size_t>(got), live);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(command.err);
        command.err = -1;
    }
}

// Waits up to `seconds` for the command and all it started to end; SIGCHLD
// wakes the wait.
bool wait_for_end(Command& command, double seconds)
{
    const Clock::time_point began = Clock::now();
    while (!reap(command) && seconds_since(began) < seconds) {
        pollfd wake{signal_fd(), POLLIN, 0};
        poll(&wake, 1, 10);
        drain_signal_pipe();
    }
    return command.all_ended;
}

// Everything the command wrote to standard error before the checker ends it
// is its own; what comes after (QEMU, for one, says that it got SIGTERM) is
// the checker's doing and not counted.
// `watch` seconds: how long the command may still take to end by itself.
void end_command(Command& command, LiveRead& live, double watch)
{
    wait_for_end(command, interrupting_signal() == 0 ? watch : 0);
    for (int chunks = 0; command.err >= 0 && chunks < 64 && readable_now(command.err); chunks++) {
        read_stderr(command, live);
    }
    flush_stderr(*command.allowed_stderr, command.stderr_pending, live);
    if (command.all_ended) {
        live.ended_by_itself = true;
        live.how_it_ended = how_it_ended(command.last_status);
        live.ended_pid = command.last_pid;
    } else {
        live.left_running = !command.reaped;
        for (const pid_t pid : descendants()) {
            live.left_pids.push_back(pid);
        }
        if (command.reaped) {
            live.how_it_ended = how_it_ended(command.status);
        }
        signal_all(command, SIGTERM);
        live.ended_with = "SIGTERM";
        if (!wait_for_end(command, end_grace)) {
            live.ended_with = "SIGKILL (SIGTERM did not end it within 1 s)";
            // Each round also reaches what was forked since the last one; a
            // process stuck in the kernel may outlast them all.
            for (int round = 0; round < 100 && !wait_for_end(command, 0.05); round++) {
                signal_all(command, SIGKILL);
            }
            if (!command.all_ended) {
                live.ended_with = "SIGKILL, but some of its processes had not ended 5 s later";
            }
        }
    }
    for (int* fd : {&command.out, &command.err}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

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
    int out[2];
    int err[2];
    int exec_failure[2];
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || pipe(out) != 0 || pipe(err) != 0 || pipe(exec_failure) != 0) {
        error = std::string("cannot set up the command's input and output: ") + std::strerror(errno);
        return false;
    }
    for (const int fd : {out[0], out[1], err[0], err[1], exec_failure[0], exec_failure[1], null_input}) {
        set_flags(fd, false);
    }
    // Whatever the command starts and leaves behind (setsid, a double fork,
    // a daemon) becomes the checker's child, to be ended and waited for.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        error = std::string("cannot become the subreaper of the command: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that ending it ends whatever it started too.
        setpgid(0, 0);
        dup2(null_input, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        signal(SIGPIPE, SIG_DFL);
        execvp(command[0], command);
        const int failure = errno;
        if (write(exec_failure[1], &failure, sizeof failure) < 0) {
            // Nothing more can be told.
        }
        _exit(127);
    }
    const int fork_failure = errno;
    if (pid > 0) {
        setpgid(pid, pid);  // also here, so that it holds before anything is sent to the group
    }
    for (const int fd : {out[1], err[1], exec_failure[1], null_input}) {
        close(fd);
    }
    // Closed unread when the exec succeeds; the child's errno when it fails.
    int failure = 0;
    while (pid > 0 && read(exec_failure[0], &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    close(exec_failure[0]);
    if (pid < 0 || failure != 0) {
        struct stat status {};
        const bool directory = pid > 0 && failure == EACCES && stat(command[0], &status) == 0 && S_ISDIR(status.st_mode);
        error = std::string("cannot start ") + command[0] + ": " +
                (directory ? "it is a directory" : std::strerror(pid < 0 ? fork_failure : failure));
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
        }
        close(out[0]);
        close(err[0]);
        return false;
    }
    Command started;
    started.pid = pid;
    started.out = out[0];
    started.err = err[0];
    started.allowed_stderr = &options.allowed_stderr;
    result = read_live(out[0], &started, options, start, "the start of the command");
    return true;
}
