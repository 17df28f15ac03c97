// A console reached over TCP on Windows: a Winsock connection that a live
// read takes its bytes from, as it would from a COM port.
#ifndef REPORT_CHECK_LIVE_WINDOWS_SOCKET_H
#define REPORT_CHECK_LIVE_WINDOWS_SOCKET_H

#include "live/tcp_address.h"

#include <winsock2.h>

#include <string>

// How a try to connect went: a socket, or why not and whether to try again.
struct Connection {
    SOCKET socket = INVALID_SOCKET;
    bool refused = false;  // nobody listens there (yet): worth another try
    std::string error;     // empty once connected
};

// One try to connect to `address`, each of its addresses in turn, waiting up
// to `wait_ms` milliseconds for each (-1: as long as the system does).
Connection connect_tcp(const TcpAddress& address, long wait_ms);

// What the socket has, waiting poll_ms at most: bytes read, 0 for nothing
// yet, -1 at the end of the connection or on an error (`failed` then set).
long read_socket_now(SOCKET socket, char* chunk, int size, bool& failed);

// The connection closed, so that the server sees the end of it.
void close_tcp(SOCKET socket);

#endif
