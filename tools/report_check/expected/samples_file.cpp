#include "expected/samples_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t samples_needed = 128;

bool is_separator(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f' || ch == ',';
}

// A token as the user wrote it, shown safely in a message: printable ASCII
// as it stands, other bytes as \xNN, long ones cut.
std::string shown(std::string_view token)
{
    constexpr std::size_t longest = 24;
    std::string out;
    for (std::size_t i = 0; i < token.size() && i < longest; i++) {
        const auto byte = static_cast<unsigned char>(token[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return token.size() > longest ? out + "..." : out;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// [+-] digits [. digits] [e [+-] digits], or [+-] . digits [e ...]: the
// numbers of C, of a CSV and of numpy.savetxt. Yields the value if the token
// is one of them.
std::optional<double> number_value(std::string_view token)
{
    std::size_t at = 0;
    auto digits = [&]() {
        const std::size_t start = at;
        while (at < token.size() && is_digit(token[at])) {
            at++;
        }
        return at - start;
    };
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        at++;
    }
    std::size_t mantissa = digits();
    if (at < token.size() && token[at] == '.') {
        at++;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return std::nullopt;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        at++;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            at++;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (at != token.size()) {
        return std::nullopt;
    }
    // The reader never changes its locale, so strtod reads a point.
    const std::string copy(token);
    return std::strtod(copy.c_str(), nullptr);
}

struct Token {
    std::string_view text;
    long line;
};

// Splits the text into tokens, skipping separators and comments. In a C
// source only the tokens between its one pair of braces count.
struct Scan {
    std::vector<Token> tokens;
    std::string error;
};

std::string at_line(long line) { return "line " + std::to_string(line) + ": "; }

Scan scan(std::string_view text)
{
    Scan result;
    long line = 1;
    long open_line = 0;    // the line of the '{', 0 while none has been seen
    bool closed = false;   // the initialiser's '}' has been seen
    std::vector<Token> outside;  // tokens before any '{'; they count only if no brace comes
    for (std::size_t at = 0; at < text.size();) {
        const char ch = text[at];
        if (ch == '\n') {
            line++;
            at++;
        } else if (is_separator(ch)) {
            at++;
        } else if (ch == '#' || text.substr(at, 2) == "//") {
            at = text.find('\n', at);
            at = at == std::string_view::npos ? text.size() : at;
        } else if (text.substr(at, 2) == "/*") {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) {
                result.error = at_line(line) + "'/*' comment is never closed";
                return result;
            }
            for (std::size_t i = at; i < end; i++) {
                line += text[i] == '\n' ? 1 : 0;
            }
            at = end + 2;
        } else if (ch == '{') {
            if (open_line != 0) {
                result.error = at_line(line) + "a second '{': the file must hold one brace-enclosed initialiser";
                return result;
            }
            open_line = line;
            result.tokens.clear();
            at++;
        } else if (ch == '}') {
            if (open_line == 0 || closed) {
                result.error = at_line(line) + "'}' without its '{'";
                return result;
            }
            closed = true;
            at++;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !is_separator(text[at]) && text[at] != '#' && text[at] != '{' &&
                   text[at] != '}' && text.substr(at, 2) != "//" && text.substr(at, 2) != "/*") {
                at++;
            }
            const Token token{text.substr(start, at - start), line};
            // Outside the braces of a C source stand its declaration and
            // whatever follows the initialiser: they are not samples.
            if (open_line == 0) {
                outside.push_back(token);
            } else if (!closed) {
                result.tokens.push_back(token);
            }
        }
    }
    if (open_line != 0 && !closed) {
        result.error = at_line(open_line) + "'{' is never closed";
    }
    if (open_line == 0) {
        result.tokens = outside;
    }
    return result;
}

} // namespace

SamplesFile read_samples_text(std::string_view text, const std::string& name)
{
    SamplesFile file;
    const Scan scanned = scan(text);
    if (!scanned.error.empty()) {
        file.message = name + ": " + scanned.error;
        return file;
    }
    for (std::size_t n = 0; n < scanned.tokens.size(); n++) {
        const Token& token = scanned.tokens[n];
        const std::optional<double> value = number_value(token.text);
        if (!value || *value != std::floor(*value)) {
            file.message = name + ": " + at_line(token.line) + "'" + shown(token.text) + "' is not an integer";
            return file;
        }
        if (*value < -32768 || *value > 32767) {
            file.message = name + ": value " + shown(token.text) + " at line " + std::to_string(token.line) +
                           " is outside -32768 to 32767";
            return file;
        }
        if (n < samples_needed) {
            file.samples[n] = static_cast<std::int16_t>(*value);
        }
    }
    if (scanned.tokens.size() != samples_needed) {
        const std::string count = scanned.tokens.empty() ? std::string("no") : std::to_string(scanned.tokens.size());
        file.message = name + ": " + count + " samples, 128 needed";
        return file;
    }
    file.ok = true;
    return file;
}

SamplesFile read_samples_file(const char* path)
{
    SamplesFile file;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        file.message = std::string(path) + ": cannot open: " + std::strerror(errno);
        return file;
    }
    std::string text;
    char chunk[4096];
    // A samples file is a few kilobytes; a bound keeps a wrong path (a device,
    // a huge log) from being read whole.
    constexpr std::size_t largest = 1 << 20;
    for (std::size_t got; text.size() <= largest && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        text.append(chunk, got);
    }
    const int read_errno = std::ferror(in) != 0 ? errno : 0;
    std::fclose(in);
    if (read_errno != 0) {
        file.message = std::string(path) + ": cannot read: " + std::strerror(read_errno);
        return file;
    }
    if (text.size() > largest) {
        file.message = std::string(path) + ": larger than 1 MiB: not a samples file";
        return file;
    }
    return read_samples_text(text, path);
}
