// Hosted platforms (Linux, other POSIX systems, Windows).
#include "platform.h"

#include <chrono>
#include <csignal>
#include <thread>

void prepare_output()
{
#ifdef SIGPIPE
    // A write to a pipe whose reader has gone would raise SIGPIPE and end the
    // process; ignored, the write fails with EPIPE and the text is lost.
    // Windows has no SIGPIPE: there the write simply fails.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void idle_forever()
{
    // An empty endless loop is undefined behaviour in C++ and, where it
    // survives optimisation, holds a whole core. Sleeping blocks instead.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(24));
    }
}
