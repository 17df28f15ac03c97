// The telnet filter and the TCP address of a console over TCP, in process:
// each stream split at every point, since a server's negotiation may arrive
// across any two reads.
#include "live/tcp_address.h"
#include "live/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Stream {
    const char* what;
    std::string sent;      // by the server
    std::string console;   // what is left of it
    long removed;          // negotiation bytes taken out
};

const std::string iac = "\xff";

std::string filtered_in_two(const std::string& sent, std::size_t split, long& removed)
{
    TelnetFilter filter;
    std::string out;
    filter.filter(sent.data(), split, out);
    filter.filter(sent.data() + split, sent.size() - split, out);
    removed = filter.removed();
    return out;
}

TEST(TelnetFilter, TakesOutNegotiationWhereverTheReadsSplitIt)
{
    // ser2net's greeting in telnet mode: WILL SGA, DO SGA, WILL ECHO, DONT
    // ECHO, DO BINARY, WILL BINARY.
    const std::string greeting = iac + "\xfb\x03" + iac + "\xfd\x03" + iac + "\xfb\x01" + iac + "\xfe\x01" + iac +
                                 "\xfd" + std::string(1, '\0') + iac + "\xfb" + std::string(1, '\0');
    const Stream streams[] = {
        {"greeting, then a line", greeting + "FFT\r\n", "FFT\r\n", 18},
        {"an escaped 0xFF", "a" + iac + iac + "b", "a\xff" "b", 1},
        {"a subnegotiation with an escaped 0xFF in it", "x" + iac + "\xfa\x18" + iac + iac + "\x01" + iac + "\xf0y",
         "xy", 8},
        {"commands without an option (NOP, GA)", iac + "\xf1" + "p" + iac + "\xf9", "p", 4},
        {"0xFF before a byte that is no command: a raw console's", "a" + iac + "A", "a\xff" "A", 0},
        {"no telnet at all", "TDH : 0.194376\r\n", "TDH : 0.194376\r\n", 0},
    };
    for (const Stream& s : streams) {
        for (std::size_t split = 0; split <= s.sent.size(); split++) {
            long removed = -1;
            EXPECT_EQ(filtered_in_two(s.sent, split, removed), s.console) << s.what << ", split at " << split;
            EXPECT_EQ(removed, s.removed) << s.what << ", split at " << split;
        }
    }
}

TEST(TcpAddress, ReadsHostAndPortOrSaysWhy)
{
    const struct {
        const char* text;
        bool valid;
        const char* host;
        const char* port;
    } cases[] = {
        {"tcp:127.0.0.1:4321", true, "127.0.0.1", "4321"},
        {"tcp:localhost:1", true, "localhost", "1"},
        {"tcp:[::1]:65535", true, "::1", "65535"},
        {"tcp:127.0.0.1", false, "", ""},
        {"tcp:127.0.0.1:", false, "", ""},
        {"tcp::4321", false, "", ""},
        {"tcp:127.0.0.1:0", false, "", ""},
        {"tcp:127.0.0.1:65536", false, "", ""},
        {"tcp:127.0.0.1:43x1", false, "", ""},
        {"tcp:::1:4321", false, "", ""},
        {"tcp:[::1]4321", false, "", ""},
        {"tcp:[::1:4321", false, "", ""},
    };
    for (const auto& c : cases) {
        TcpAddress address;
        std::string error;
        ASSERT_EQ(parse_tcp_address(c.text, address, error), c.valid) << c.text << ": " << error;
        if (c.valid) {
            EXPECT_EQ(address.host, c.host) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
            EXPECT_EQ("tcp:" + address.shown, c.text);
        } else {
            EXPECT_NE(error.find("tcp:HOST:PORT"), std::string::npos) << c.text << ": " << error;
        }
    }
}

} // namespace
