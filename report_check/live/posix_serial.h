// A terminal or serial line set up for a live read, and given back after.
#ifndef REPORT_CHECK_LIVE_POSIX_SERIAL_H
#define REPORT_CHECK_LIVE_POSIX_SERIAL_H

#include <termios.h>

#include <string>

// A line's settings as they were found, to give back once it has been read.
struct LineSettings {
    int fd = -1;
    termios saved{};
    bool set = false;  // changed, so to be given back
};

// A terminal or serial line in raw mode, 8N1, at `baud` (0: its speed kept).
// False, with `error` set, when it cannot be read or set.
bool set_raw_line(int fd, long baud, LineSettings& line, std::string& error);

// The line's settings as they were found, if set_raw_line changed them.
void restore_line(const LineSettings& line);

#endif
