#include "live/posix_command.h"
#include "live/live_input.h"
#include "live/posix_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// What the command is started with: its standard input, output and error,
// and a pipe that its exec's failure comes back through.
struct CommandPipes {
    int null_input = -1;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int exec_failure[2] = {-1, -1};
};

bool open_pipes(CommandPipes& pipes, std::string& error)
{
    pipes.null_input = open("/dev/null", O_RDONLY);
    if (pipes.null_input < 0 || pipe(pipes.out) != 0 || pipe(pipes.err) != 0 || pipe(pipes.exec_failure) != 0) {
        error = std::string("cannot set up the command's input and output: ") + std::strerror(errno);
        return false;
    }
    for (const int fd : {pipes.out[0], pipes.out[1], pipes.err[0], pipes.err[1], pipes.exec_failure[0],
                         pipes.exec_failure[1], pipes.null_input}) {
        set_flags(fd, false);
    }
    return true;
}

// In the child, after fork: the command, or its exec's errno sent back.
[[noreturn]] void exec_command(char* const* command, const CommandPipes& pipes)
{
    // A group of its own, so that ending it ends whatever it started too.
    setpgid(0, 0);
    dup2(pipes.null_input, STDIN_FILENO);
    dup2(pipes.out[1], STDOUT_FILENO);
    dup2(pipes.err[1], STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    execvp(command[0], command);
    const int failure = errno;
    if (write(pipes.exec_failure[1], &failure, sizeof failure) < 0) {
        // Nothing more can be told.
    }
    _exit(127);
}

// Closed unread when the exec succeeds; the child's errno when it fails.
int exec_failure(int fd)
{
    int failure = 0;
    while (read(fd, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    return failure;
}

// Why `pid` (-1: fork failed) did not become `program`; `failure`: errno.
std::string start_failure(const char* program, pid_t pid, int failure)
{
    struct stat status {};
    const bool directory = pid > 0 && failure == EACCES && stat(program, &status) == 0 && S_ISDIR(status.st_mode);
    return std::string("cannot start ") + program + ": " + (directory ? "it is a directory" : std::strerror(failure));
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

bool readable_now(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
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

// What the command's end is said to be, before anything is sent to it: the
// processes still running are those the checker is about to end.
void note_end(const Command& command, LiveRead& live)
{
    if (command.all_ended) {
        live.ended_by_itself = true;
        live.how_it_ended = how_it_ended(command.last_status);
        live.ended_pid = command.last_pid;
        return;
    }
    live.left_running = !command.reaped;
    for (const pid_t pid : descendants()) {
        live.left_pids.push_back(pid);
    }
    if (command.reaped) {
        live.how_it_ended = how_it_ended(command.status);
    }
}

// SIGTERM to all of the command, then SIGKILL to what outlasts its grace.
void end_what_runs(Command& command, LiveRead& live)
{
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

} // namespace

bool start_command(char* const* command, const std::vector<std::string>& allowed_stderr, Command& started,
                   std::string& error)
{
    CommandPipes pipes;
    if (!open_pipes(pipes, error)) {
        return false;
    }
    // Whatever the command starts and leaves behind (setsid, a double fork,
    // a daemon) becomes the checker's child, to be ended and waited for.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        error = std::string("cannot become the subreaper of the command: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    started.start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        exec_command(command, pipes);
    }
    const int fork_failure = errno;
    if (pid > 0) {
        setpgid(pid, pid);  // also here, so that it holds before anything is sent to the group
    }
    for (const int fd : {pipes.out[1], pipes.err[1], pipes.exec_failure[1], pipes.null_input}) {
        close(fd);
    }
    const int failure = pid > 0 ? exec_failure(pipes.exec_failure[0]) : 0;
    close(pipes.exec_failure[0]);
    if (pid < 0 || failure != 0) {
        error = start_failure(command[0], pid, pid < 0 ? fork_failure : failure);
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
        }
        close(pipes.out[0]);
        close(pipes.err[0]);
        return false;
    }
    started.pid = pid;
    started.out = pipes.out[0];
    started.err = pipes.err[0];
    started.allowed_stderr = &allowed_stderr;
    return true;
}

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

void drain_stdout(Command& command, LiveRead& live)
{
    char chunk[4096];
    const ssize_t got = read(command.out, chunk, sizeof chunk);
    if (got > 0) {
        live.stdout_bytes += static_cast<long>(got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(command.out);
        command.out = -1;
    }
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
    note_end(command, live);
    if (!command.all_ended) {
        end_what_runs(command, live);
    }
}

void close_command(Command& command)
{
    for (int* fd : {&command.out, &command.err}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}
