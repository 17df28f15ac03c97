// A console reached over TCP may speak telnet (ser2net in telnet mode, QEMU's
// `-serial telnet:`): its negotiation is taken out of the bytes before they
// are read as a capture, and counted for the verdict. The checker answers
// none of it; a server that asks still sends the console's bytes.
#ifndef REPORT_CHECK_LIVE_TELNET_FILTER_H
#define REPORT_CHECK_LIVE_TELNET_FILTER_H

#include <cstddef>
#include <string>

class TelnetFilter {
public:
    // The console's bytes of `chunk` appended to `out`; a command cut
    // between two chunks is finished in the next.
    void filter(const char* chunk, std::size_t size, std::string& out);

    // Bytes of negotiation taken out so far (an escaped 0xFF counts one).
    long removed() const { return removed_; }

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_command };
    State state_ = State::data;
    long removed_ = 0;
};

#endif
