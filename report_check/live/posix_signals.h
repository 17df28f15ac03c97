// Signals while a live read is under way: SIGINT, SIGTERM and SIGHUP cut it
// short (interrupting_signal() in live/live_input.h), SIGCHLD says that a
// process of the command has ended.
#ifndef REPORT_CHECK_LIVE_POSIX_SIGNALS_H
#define REPORT_CHECK_LIVE_POSIX_SIGNALS_H

#include <string>

// Sets up the handlers, once. False, with `error` set, when it cannot.
bool catch_interruptions(std::string& error);

// Readable after a signal has come: the read loop and the wait for a
// command's end poll it beside what they wait for.
int signal_fd();

// Empties signal_fd(), so that the next poll waits for the next signal.
void drain_signal_pipe();

// `fd` closed on exec, so that a command started later does not hold it;
// and, if asked, not blocking. False when fcntl fails.
bool set_flags(int fd, bool nonblocking);

#endif
