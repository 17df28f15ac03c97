#include "capture/terminal_program.h"

#include <cstddef>

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// `text` matches `pattern`, in which '9' stands for a digit, '_' for a digit
// or a space (a day of the month without its leading zero), 'A' for a
// letter and '+' for one or more digits; every other character for itself.
bool matches(std::string_view text, std::string_view pattern)
{
    std::size_t at = 0;
    for (const char want : pattern) {
        if (want == '+') {
            const std::size_t start = at;
            while (at < text.size() && is_digit(text[at])) {
                at++;
            }
            if (at == start) {
                return false;
            }
            continue;
        }
        if (at == text.size()) {
            return false;
        }
        const char got = text[at++];
        const bool ok = want == '9' ? is_digit(got)
                        : want == '_' ? is_digit(got) || got == ' '
                        : want == 'A' ? is_letter(got)
                                      : got == want;
        if (!ok) {
            return false;
        }
    }
    return at == text.size();
}

} // namespace

bool is_putty_log_header(std::string_view line)
{
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return matches(line, "=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 9999.99.99 99:99:99 =~=~=~=~=~=~=~=~=~=~=~=");
}

TerminalProgram program_of_prefix(std::string_view prefix)
{
    if (matches(prefix, "[9999-99-99 99:99:99.999] ") || matches(prefix, "[AAA AAA _9 99:99:99.999 9999] ") ||
        matches(prefix, "[+ 99:99:99.999] ")) {
        return TerminalProgram::tera_term;
    }
    if (matches(prefix, "99:99:99.999 -> ")) {
        return TerminalProgram::arduino_ide;
    }
    // The date and time, then the host and the program's name and PID, which
    // can be anything; the message follows ": ".
    constexpr std::size_t clock = sizeof "Jan 03 17:00:00 " - 1;
    if (prefix.size() > clock + 2 && matches(prefix.substr(0, clock), "AAA 99 99:99:99 ") &&
        prefix.substr(prefix.size() - 2) == ": ") {
        return TerminalProgram::journalctl;
    }
    return TerminalProgram::unknown;
}

const char* program_name(TerminalProgram program)
{
    switch (program) {
    case TerminalProgram::putty: return "PuTTY";
    case TerminalProgram::tera_term: return "Tera Term";
    case TerminalProgram::arduino_ide: return "the Arduino IDE's serial monitor";
    case TerminalProgram::journalctl: return "journalctl";
    case TerminalProgram::unknown: break;
    }
    return "an unknown program";
}
