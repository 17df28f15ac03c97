/*
 * Opens and closes TCP connections without blocking in connect itself. connect_tcp resolves the
 * host and hands a fresh non-blocking socket for each address to connect_one, which waits in poll
 * and returns an errno value. The first success ends the search; otherwise the last failure
 * decides the message and whether another try is worthwhile.
 */
#include "live/posix_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// 0 once connected, or the errno of the failure (ETIMEDOUT: no answer
// within `wait_ms`).
int connect_one(int fd, const addrinfo& to, long wait_ms)
{
    if (connect(fd, to.ai_addr, to.ai_addrlen) == 0) {
        return 0;
    }
    // A non-blocking connect normally reports EINPROGRESS; another errno is a failure already
    // known.
    if (errno != EINPROGRESS) {
        return errno;
    }
    pollfd entry{fd, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, wait_ms < 0 ? -1 : wait_ms > INT_MAX ? INT_MAX : static_cast<int>(wait_ms));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return ETIMEDOUT;
    }
    // Writable means only that the attempt is over, failed or not; SO_ERROR tells which, 0 being
    // success.
    int failure = 0;
    socklen_t size = sizeof failure;
    if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) {
        return errno;
    }
    return failure;
}

} // namespace

Connection connect_tcp(const TcpAddress& address, long wait_ms)
{
    Connection made;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int failure = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); failure != 0) {
        made.error = "cannot connect to " + address.shown + ": " + gai_strerror(failure);
        return made;
    }
    int failure = 0;
    for (const addrinfo* to = found; to != nullptr && made.fd < 0; to = to->ai_next) {
        const int fd = socket(to->ai_family, to->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, to->ai_protocol);
        failure = fd < 0 ? errno : connect_one(fd, *to, wait_ms);
        if (failure == 0) {
            made.fd = fd;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (made.fd < 0) {
        // With two addresses, a first one unreachable and a second refusing, `failure` holds
        // ECONNREFUSED, so the caller may retry.
        made.refused = failure == ECONNREFUSED || failure == ETIMEDOUT;
        made.error = "cannot connect to " + address.shown + ": " + std::strerror(failure);
    }
    return made;
}

void close_tcp(int fd)
{
    shutdown(fd, SHUT_RDWR);
    close(fd);
}
