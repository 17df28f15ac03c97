// A console reached over TCP on a POSIX system: the connection that a live
// read takes its bytes from, as it would from a device.
#ifndef REPORT_CHECK_LIVE_POSIX_SOCKET_H
#define REPORT_CHECK_LIVE_POSIX_SOCKET_H

#include "live/tcp_address.h"

#include <string>

// How a try to connect went: a socket, or why not and whether to try again.
struct Connection {
    int fd = -1;
    bool refused = false;  // nobody listens there (yet): worth another try
    std::string error;     // empty once connected
};

// One try to connect to `address`, each of its addresses in turn, waiting up
// to `wait_ms` milliseconds for each (-1: as long as the system does). The
// socket does not block, and is closed on exec.
Connection connect_tcp(const TcpAddress& address, long wait_ms);

// The connection closed, so that the server sees the end of it.
void close_tcp(int fd);

#endif
