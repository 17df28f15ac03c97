#include "live/posix_signals.h"
#include "live/live_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Signals reach the read loop through a pipe, so that poll wakes up for one
// whenever it comes: a command that ended (SIGCHLD), or the checker itself
// asked to stop, which must still end the command and restore the line.
int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t interrupted_by = 0;

void on_signal(int number)
{
    const int saved = errno;
    if (number != SIGCHLD) {
        interrupted_by = number;
    }
    const char byte = 0;
    if (write(signal_pipe[1], &byte, 1) < 0) {
        // Full: a wake-up is already pending.
    }
    errno = saved;
}

} // namespace

int interrupting_signal() { return interrupted_by; }

bool set_flags(int fd, bool nonblocking)
{
    const int fd_flags = fcntl(fd, F_GETFD);
    if (fd_flags < 0 || fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) < 0) {
        return false;
    }
    const int status_flags = fcntl(fd, F_GETFL);
    return !nonblocking || (status_flags >= 0 && fcntl(fd, F_SETFL, status_flags | O_NONBLOCK) == 0);
}

bool catch_interruptions(std::string& error)
{
    if (signal_pipe[0] >= 0) {
        return true;
    }
    if (pipe(signal_pipe) != 0 || !set_flags(signal_pipe[0], true) || !set_flags(signal_pipe[1], true)) {
        error = std::string("cannot set up signal handling: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
    action.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    return true;
}

int signal_fd() { return signal_pipe[0]; }

void drain_signal_pipe()
{
    char bytes[64];
    while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
}
