// A COM port opened and set up for a live read, and given back after.
#ifndef REPORT_CHECK_LIVE_WINDOWS_SERIAL_H
#define REPORT_CHECK_LIVE_WINDOWS_SERIAL_H

#include "live/windows_system.h"

#include <string>

// "COM3", "com3" or "\\.\COM12": the device name to open, or empty.
std::string com_port_device(const char* path);

// The port `device`, named `path` on the command line, opened for a read;
// INVALID_HANDLE_VALUE, with `error` set, when it cannot be.
HANDLE open_com_port(const char* path, const std::string& device, std::string& error);

// A port's settings as they were found, to give back once it has been read.
struct PortSettings {
    HANDLE port = nullptr;
    DCB saved{};
    COMMTIMEOUTS saved_timeouts{};
    bool set = false;  // changed, so to be given back
};

// A COM port at 8N1, no flow control, at `baud` (0: its speed kept), its
// reads returning after poll_ms at most so that the time limit and Ctrl-C
// hold. False, with `error` set, when it cannot be read or set; the port
// may be changed all the same (`port.set`).
bool set_com_port(HANDLE handle, long baud, PortSettings& port, std::string& error);

// The port's settings as they were found, if set_com_port changed them. Not
// const: SetCommState and SetCommTimeouts take theirs through a plain pointer.
void restore_com_port(PortSettings& port);

#endif
