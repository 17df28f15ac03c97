#include "live/telnet_filter.h"

namespace {

constexpr unsigned char iac = 255;
constexpr unsigned char se = 240;   // end of a subnegotiation
constexpr unsigned char sb = 250;   // its start
constexpr unsigned char will = 251; // WILL, WONT, DO and DONT (251 to 254) name an option next

} // namespace

// Only IAC followed by a command byte (240 to 255) is negotiation: an IAC
// before anything else cannot come from a telnet server, so a raw console
// that happens to send 0xFF keeps both bytes.
void TelnetFilter::filter(const char* chunk, std::size_t size, std::string& out)
{
    for (std::size_t i = 0; i < size; i++) {
        const auto byte = static_cast<unsigned char>(chunk[i]);
        switch (state_) {
        case State::data:
            if (byte == iac) {
                state_ = State::command;
            } else {
                out += static_cast<char>(byte);
            }
            break;
        case State::command:
            if (byte == iac) {
                out += static_cast<char>(iac);
                removed_ += 1;
                state_ = State::data;
            } else if (byte < se) {
                out += static_cast<char>(iac);
                out += static_cast<char>(byte);
                state_ = State::data;
            } else {
                removed_ += 2;
                state_ = byte == sb ? State::subnegotiation : byte >= will ? State::option : State::data;
            }
            break;
        case State::option:
            removed_ += 1;
            state_ = State::data;
            break;
        case State::subnegotiation:
            removed_ += 1;
            state_ = byte == iac ? State::subnegotiation_command : State::subnegotiation;
            break;
        case State::subnegotiation_command:
            // IAC SE ends it; IAC IAC is a 0xFF of its parameters.
            removed_ += 1;
            state_ = byte == se ? State::data : State::subnegotiation;
            break;
        }
    }
}
