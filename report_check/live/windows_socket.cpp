/*
 * Makes TCP connections through Winsock and reads from them in short waits. connect_tcp starts
 * Winsock, resolves the host and tries its addresses until one answers; connect_one leaves the
 * socket nonblocking, which read_socket_now counts on. The caller owns the socket in a successful
 * Connection and ends it with close_tcp.
 */
#include "live/windows_socket.h"
#include "live/windows_system.h"

#include <ws2tcpip.h>

#include <climits>

namespace {

// Winsock, started once for the checker's life.
bool winsock_started(std::string& error)
{
    // A static initialiser runs once, so later calls reuse the first result, a failure included.
    static const int failure = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (failure != 0) {
        error = "cannot start Winsock: " + system_message(static_cast<DWORD>(failure));
    }
    return failure == 0;
}

// 2500 ms becomes 2 s and 500000 microseconds; the remainder is split off because tv_usec holds
// less than a second.
timeval timeout_of(long ms)
{
    timeval t{};
    t.tv_sec = static_cast<long>(ms / 1000);
    t.tv_usec = static_cast<long>(ms % 1000) * 1000;
    return t;
}

// 0 once connected, or the Winsock error of the failure (WSAETIMEDOUT: no
// answer within `wait_ms`).
int connect_one(SOCKET socket, const addrinfo& to, long wait_ms)
{
    u_long nonblocking = 1;
    ioctlsocket(socket, FIONBIO, &nonblocking);
    if (connect(socket, to.ai_addr, static_cast<int>(to.ai_addrlen)) == 0) {
        return 0;
    }
    // WSAEWOULDBLOCK means the connection is under way; another error is final.
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        return WSAGetLastError();
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    // Winsock reports a failed connect in the exception set, not the writable one, so without this
    // set a refusal would look like a timeout.
    FD_SET(socket, &failed);
    timeval wait = timeout_of(wait_ms);
    const int ready = select(0, nullptr, &writable, &failed, wait_ms < 0 ? nullptr : &wait);
    if (ready == 0) {
        return WSAETIMEDOUT;
    }
    int failure = 0;
    int size = sizeof failure;
    // select tells only that the attempt ended; SO_ERROR tells how, with 0 for a connection.
    if (ready < 0 || getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size) != 0) {
        return WSAGetLastError();
    }
    return failure;
}

} // namespace

Connection connect_tcp(const TcpAddress& address, long wait_ms)
{
    Connection made;
    if (!winsock_started(made.error)) {
        return made;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int failure = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); failure != 0) {
        made.error = "cannot connect to " + address.shown + ": " + system_message(static_cast<DWORD>(failure));
        return made;
    }
    int failure = 0;
    // The loop stops at the first address that connects. If none does, `failure` holds the last
    // address's error, and that one decides `refused` and the message.
    for (const addrinfo* to = found; to != nullptr && made.socket == INVALID_SOCKET; to = to->ai_next) {
        const SOCKET s = socket(to->ai_family, to->ai_socktype, to->ai_protocol);
        failure = s == INVALID_SOCKET ? WSAGetLastError() : connect_one(s, *to, wait_ms);
        if (failure == 0) {
            made.socket = s;
        } else if (s != INVALID_SOCKET) {
            closesocket(s);
        }
    }
    freeaddrinfo(found);
    if (made.socket == INVALID_SOCKET) {
        made.refused = failure == WSAECONNREFUSED || failure == WSAETIMEDOUT;
        made.error = "cannot connect to " + address.shown + ": " + system_message(static_cast<DWORD>(failure));
    }
    return made;
}

long read_socket_now(SOCKET socket, char* chunk, int size, bool& failed)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait = timeout_of(poll_ms);
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0) {
        return 0;
    }
    const int got = ready < 0 ? SOCKET_ERROR : recv(socket, chunk, size, 0);
    // Data can be gone between select and recv; the nonblocking socket then reports
    // WSAEWOULDBLOCK, which counts as nothing yet.
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        return 0;
    }
    // An orderly close gives 0 from recv: the result is -1 with `failed` false. Returns of 0 leave
    // `failed` as it was.
    failed = got == SOCKET_ERROR;
    return got > 0 ? got : -1;
}

void close_tcp(SOCKET socket)
{
    shutdown(socket, SD_BOTH);
    closesocket(socket);
}
