// `tcp:HOST:PORT`, a console reached over TCP, as the command line gives it:
// a capture of its own, or the console of the command of --run (--console).
#ifndef REPORT_CHECK_LIVE_TCP_ADDRESS_H
#define REPORT_CHECK_LIVE_TCP_ADDRESS_H

#include <string>

struct TcpAddress {
    std::string host;  // a name, an IPv4 address, or an IPv6 one without its brackets
    std::string port;  // 1 to 65535, in decimal
    std::string shown; // HOST:PORT as given, for messages
};

// Whether `text` is meant as a TCP address: it begins with "tcp:".
bool is_tcp_address(const char* text);

// `text` read as tcp:HOST:PORT (tcp:[::1]:PORT for IPv6). False, with
// `error` set, when it is not of that form.
bool parse_tcp_address(const char* text, TcpAddress& address, std::string& error);

#endif
