// Hosted platforms (Linux, other POSIX systems, Windows).
#include "platform.h"

#include <chrono>
#include <csignal>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output came in non-blocking mode, and prepare_output took that
// mode away for the report.
bool output_was_nonblocking = false;

}  // namespace
#endif

void prepare_output()
{
#ifdef SIGPIPE
    // A write to a pipe whose reader has gone would raise SIGPIPE and end the
    // process; ignored, the write fails with EPIPE and the text is lost.
    // Windows has no SIGPIPE: there the write simply fails.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#if !defined(_WIN32)
    // In non-blocking mode (a terminal that another program left so, a pipe
    // that the parent set up so) a write takes only what the output has room
    // for at that moment, and the C library's stream drops the rest: a slow
    // reader would lose most of the report. In blocking mode each write waits
    // for room instead, while a closed or full output still fails at once.
    // The mode belongs to the open file, which other processes may share, so
    // idle_forever gives it back as soon as the report is out. Windows has no
    // fcntl: there a write to a pipe waits for room unless the pipe's owner
    // chose the legacy PIPE_NOWAIT mode, which is not undone here.
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0 && fcntl(STDOUT_FILENO, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        output_was_nonblocking = true;
    }
#endif
}

void idle_forever()
{
#if !defined(_WIN32)
    if (output_was_nonblocking) {
        // Whatever else a sharer of the open file changed meanwhile stays.
        const int flags = fcntl(STDOUT_FILENO, F_GETFL);
        if (flags >= 0) {
            fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
        }
    }
#endif
    // An empty endless loop is undefined behaviour in C++ and, where it
    // survives optimisation, holds a whole core. Sleeping blocks instead.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(24));
    }
}
