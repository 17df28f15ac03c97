/*
 * Recognises and splits console addresses of the form tcp:HOST:PORT. The prefix is optional when
 * parsing, and `shown` is filled in only on success.
 */
#include "live/tcp_address.h"

#include <cstring>

bool is_tcp_address(const char* text) { return std::strncmp(text, "tcp:", 4) == 0; }

namespace {

bool valid_port(const std::string& port)
{
    // At most five digits and nothing else, so std::stol can neither throw nor meet a sign.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

} // namespace

bool parse_tcp_address(const char* text, TcpAddress& address, std::string& error)
{
    const std::string rest = is_tcp_address(text) ? std::string(text + 4) : std::string(text);
    // An IPv6 address holds colons of its own, so it comes in brackets.
    const bool bracketed = !rest.empty() && rest[0] == '[';
    const std::size_t close = bracketed ? rest.find(']') : 0;
    const std::size_t colon = bracketed ? (close == std::string::npos ? close : rest.find(':', close))
                                        : rest.rfind(':');
    // For [::1]:4321, `close` is 4 and `colon` 5, giving host ::1 and port 4321; a bracket not
    // directly followed by the colon leaves the host unset.
    if (colon != std::string::npos && (!bracketed || colon == close + 1)) {
        address.host = bracketed ? rest.substr(1, close - 1) : rest.substr(0, colon);
        address.port = rest.substr(colon + 1);
    }
    // Unbracketed ::1:4321 has its first colon at 0 and its last at 3, so it is refused as
    // ambiguous.
    const bool one_colon = bracketed || rest.find(':') == colon;
    if (colon == std::string::npos || address.host.empty() || !one_colon || !valid_port(address.port)) {
        error = "not a TCP address: want tcp:HOST:PORT, PORT 1 to 65535 (tcp:127.0.0.1:4321, tcp:[::1]:4321)";
        return false;
    }
    address.shown = rest;
    return true;
}
