/*
 * Puts a terminal or serial line into raw mode for a read and gives its old settings back
 * afterwards. The caller's LineSettings carries the state between the two calls: set_raw_line
 * saves the descriptor and the settings found, and marks them as changed only once the new ones
 * are applied. restore_line relies on that mark, so it may be called after a failure too.
 */
#include "live/posix_serial.h"

#include <cerrno>
#include <cstring>

namespace {

speed_t speed_code(long baud)
{
    static const struct {
        long baud;
        speed_t code;
    } speeds[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
#ifdef B57600
        {57600, B57600},
#endif
#ifdef B115200
        {115200, B115200},
#endif
#ifdef B230400
        {230400, B230400},
#endif
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B921600
        {921600, B921600},
#endif
#ifdef B1000000
        {1000000, B1000000},
#endif
#ifdef B1500000
        {1500000, B1500000},
#endif
#ifdef B2000000
        {2000000, B2000000},
#endif
#ifdef B3000000
        {3000000, B3000000},
#endif
#ifdef B4000000
        {4000000, B4000000},
#endif
    };
    for (const auto& entry : speeds) {
        if (entry.baud == baud) {
            return entry.code;
        }
    }
    // B0 stands for "not in the table": no entry maps to it, and set_raw_line must reject it,
    // since setting it as the output speed would hang up the line.
    return B0;
}

} // namespace

bool set_raw_line(int fd, long baud, LineSettings& line, std::string& error)
{
    line.fd = fd;
    if (tcgetattr(fd, &line.saved) != 0) {
        error = std::string("cannot read the line settings: ") + std::strerror(errno);
        return false;
    }
    termios raw = line.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | INPCK);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    // CLOCAL ignores the modem control lines, so a cable without carrier still reads; CREAD
    // enables the receiver.
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    // These two slots may be shared with VEOF and VEOL in canonical mode, so they can't be left as
    // found.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (baud != 0) {
        const speed_t speed = speed_code(baud);
        if (speed == B0) {
            error = "unsupported speed " + std::to_string(baud) + " baud";
            return false;
        }
        cfsetispeed(&raw, speed);
        cfsetospeed(&raw, speed);
    }
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        error = std::string("cannot set raw mode, 8N1") + (baud != 0 ? " and the speed" : "") + ": " +
                std::strerror(errno);
        return false;
    }
    line.set = true;
    return true;
}

void restore_line(const LineSettings& line)
{
    if (line.set) {
        tcsetattr(line.fd, TCSANOW, &line.saved);
    }
}
