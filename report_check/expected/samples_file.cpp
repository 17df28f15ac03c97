#include "expected/samples_file.h"

#include "expected/samples_scan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace samples_scan {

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

std::string at_line(long line) { return "line " + std::to_string(line) + ": "; }

std::string names_of(const std::vector<std::string_view>& names)
{
    constexpr std::size_t most = 8;
    std::string out;
    for (std::size_t n = 0; n < names.size() && n < most; n++) {
        out += (n == 0 ? "'" : ", '") + shown(names[n]) + "'";
    }
    return names.size() > most ? out + ", ..." : out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The tokens between the text's one pair of `open` and `close`: those
// outside it are a declaration (const int16_t adc[128] =, adc = ) and what
// follows it, not samples.
Scan delimited_tokens(std::string_view text, char open, char close, const std::string& only_one, long first_line)
{
    Scan result;
    long line = first_line;
    long open_line = 0;  // the line of `open`, 0 while none has been seen
    bool closed = false;
    const std::string open_text = std::string("'") + open + "'";
    const std::string close_text = std::string("'") + close + "'";
    for (std::size_t at = 0; at < text.size();) {
        const char ch = text[at];
        if (ch == '\n' || is_separator(ch)) {
            line += ch == '\n' ? 1 : 0;
            at++;
        } else if (ch == open) {
            if (open_line != 0) {
                result.error = at_line(line) + "a second " + open_text + ": the file must hold " + only_one;
                return result;
            }
            open_line = line;
            at++;
        } else if (ch == close) {
            if (open_line == 0 || closed) {
                result.error = at_line(line) + close_text + " without its " + open_text;
                return result;
            }
            closed = true;
            at++;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !is_separator(text[at]) && text[at] != open && text[at] != close) {
                at++;
            }
            if (open_line != 0 && !closed) {
                result.tokens.push_back({text.substr(start, at - start), line});
            }
        }
    }
    if (open_line != 0 && !closed) {
        result.error = at_line(open_line) + open_text + " is never closed";
    }
    return result;
}

// Every token of a text without braces, brackets or columns.
Scan plain_tokens(std::string_view text)
{
    Scan result;
    long line = 1;
    for (std::size_t at = 0; at < text.size();) {
        if (is_separator(text[at])) {
            line += text[at] == '\n' ? 1 : 0;
            at++;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && !is_separator(text[at])) {
            at++;
        }
        result.tokens.push_back({text.substr(start, at - start), line});
    }
    return result;
}

} // namespace samples_scan

namespace {

using namespace samples_scan;

const char* const as_bytes = "16-bit samples as bytes? write them as 128 numbers";

int hex_digit(char ch)
{
    if (is_digit(ch)) {
        return ch - '0';
    }
    if ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')) {
        return (ch | 0x20) - 'a' + 10;
    }
    return -1;
}

// A C integer suffix: u, l or ll in either order, each at most once ("lL"
// is no suffix in C).
bool is_integer_suffix(std::string_view rest)
{
    auto take_u = [&]() {
        const bool found = !rest.empty() && (rest[0] == 'u' || rest[0] == 'U');
        rest.remove_prefix(found ? 1 : 0);
        return found;
    };
    auto take_l = [&]() {
        const std::size_t length = rest.substr(0, 2) == "ll" || rest.substr(0, 2) == "LL" ? 2
                                   : !rest.empty() && (rest[0] == 'l' || rest[0] == 'L') ? 1
                                                                                          : 0;
        rest.remove_prefix(length);
        return length > 0;
    };
    if (take_u()) {
        take_l();
    } else if (take_l()) {
        take_u();
    }
    return rest.empty();
}

// [+-] (0x hex digits | digits) [suffix]: C's integer constants, signed as
// an initialiser writes them.
std::optional<double> integer_value(std::string_view token)
{
    const bool negative = !token.empty() && token[0] == '-';
    token.remove_prefix(!token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0);
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    const int base = hex ? 16 : 10;
    std::size_t at = hex ? 2 : 0;
    double value = 0;
    for (; at < token.size() && hex_digit(token[at]) >= 0 && hex_digit(token[at]) < base; at++) {
        // Exact while in range; beyond it only "outside the range" matters.
        value = value * base + hex_digit(token[at]);
    }
    if (at == (hex ? 2u : 0u) || !is_integer_suffix(token.substr(at))) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// [+-] digits [. digits] [e [+-] digits], or [+-] . digits [e ...]: the
// numbers of a CSV and of numpy.savetxt.
std::optional<double> decimal_value(std::string_view token)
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

// Comments replaced by spaces, line ends kept, so that every later step
// counts the file's own lines. Empty when a '/*' is never closed.
std::optional<std::string> without_comments(std::string_view text, std::string& error)
{
    std::string out(text);
    long line = 1;
    for (std::size_t at = 0; at < out.size();) {
        if (out[at] == '\n') {
            line++;
            at++;
        } else if (out[at] == '#' || out.compare(at, 2, "//") == 0) {
            for (; at < out.size() && out[at] != '\n'; at++) {
                out[at] = ' ';
            }
        } else if (out.compare(at, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", at + 2);
            if (end == std::string::npos) {
                error = at_line(line) + "'/*' comment is never closed";
                return std::nullopt;
            }
            for (; at < end + 2; at++) {
                line += out[at] == '\n' ? 1 : 0;
                out[at] = out[at] == '\n' ? '\n' : ' ';
            }
        } else {
            at++;
        }
    }
    return out;
}

std::string with_point(std::string_view decimal_comma)
{
    std::string copy(decimal_comma);
    copy[copy.find(',')] = '.';
    return copy;
}

// What a binary file is, or empty for a text: a WAV file, or a file with a
// NUL byte or with more than one byte in 16 a control character (a dump of
// 16-bit samples has them in every other byte).
std::string binary_message(std::string_view text)
{
    if (text.substr(0, 4) == "RIFF" && text.size() >= 12 && text.substr(8, 4) == "WAVE") {
        return std::string("a WAV file (RIFF, WAVE), binary: ") + as_bytes;
    }
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t n = text.size(); n-- > 0;) {
        if (static_cast<unsigned char>(text[n]) < 0x20 && !is_blank(text[n])) {
            controls++;
            first = n;
        }
    }
    if (text.find('\0') == std::string_view::npos && controls * 16 <= text.size()) {
        return {};
    }
    char byte[64];
    std::snprintf(byte, sizeof byte, "binary, byte 0x%02x at offset %zu: ", static_cast<unsigned char>(text[first]),
                  first);
    return byte + std::string(as_bytes);
}

// The samples' tokens: of a JSON object's list, between the braces of a C
// initialiser, between the brackets of a list, or in a table's column
// (whose header's names may hold brackets) or a plain list.
Scan scan(std::string_view text, const SamplesColumn& column)
{
    const std::size_t object = json_object_start(text);
    if (object != std::string_view::npos) {
        return json_tokens(text, object, column);
    }
    Scan result;
    const std::optional<std::string> clean = without_comments(text, result.error);
    if (!clean) {
        return result;
    }
    const bool units = brackets_in_header(*clean);
    const std::size_t brace = units ? std::string::npos : clean->find_first_of("{}");
    const std::size_t bracket = units ? std::string::npos : clean->find_first_of("[]");
    if (brace == std::string::npos && bracket == std::string::npos) {
        result = plain_text_tokens(*clean, column);
    } else if (brace != std::string::npos) {
        result = delimited_tokens(*clean, '{', '}', "one brace-enclosed initialiser");
    } else {
        result = delimited_tokens(*clean, '[', ']', "one list in square brackets, not several or nested ones");
    }
    if (result.error.empty() && !column.chosen.empty() && (brace != std::string::npos || bracket != std::string::npos)) {
        const std::size_t at = brace != std::string::npos ? brace : bracket;
        const long line = 1 + static_cast<long>(std::count(clean->begin(), clean->begin() + static_cast<long>(at), '\n'));
        result.error = at_line(line) + (brace != std::string::npos ? "a '{ }' initialiser" : "a '[ ]' list") +
                       " has no columns to choose from";
    }
    // The cleaned copy ends here; a comment is blanked out in place, so each
    // token stands at the same offset in the text itself.
    for (Token& token : result.tokens) {
        token.text = text.substr(static_cast<std::size_t>(token.text.data() - clean->data()), token.text.size());
    }
    return result;
}

} // namespace

SamplesFile read_samples_text(std::string_view text, const std::string& name, const SamplesColumn& column)
{
    SamplesFile file;
    // A spreadsheet's UTF-8 export may begin with a byte order mark.
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);
    }
    const std::string binary = binary_message(text);
    const Scan scanned = binary.empty() ? scan(text, column) : Scan{{}, binary, {}};
    if (!scanned.error.empty()) {
        file.message = name + ": " + scanned.error;
        return file;
    }
    bool bytes = scanned.tokens.size() == 2 * samples_needed;
    for (std::size_t n = 0; n < scanned.tokens.size(); n++) {
        const Token& token = scanned.tokens[n];
        const bool comma = is_decimal_comma(token.text);
        std::optional<double> value = integer_value(token.text);
        value = value ? value : decimal_value(comma ? with_point(token.text) : token.text);
        if (!value || *value != std::floor(*value)) {
            file.message = name + ": " + at_line(token.line) + "'" + shown(token.text) + "' is not an integer" +
                           (comma ? ": decimal commas; samples are integer converter codes" : "");
            return file;
        }
        if (*value < -32768 || *value > 32767) {
            file.message = name + ": value " + shown(token.text) + " at line " + std::to_string(token.line) +
                           " is outside -32768 to 32767";
            return file;
        }
        bytes = bytes && *value >= 0 && *value <= 255;
        if (n < samples_needed) {
            file.samples[n] = static_cast<std::int16_t>(*value);
        }
    }
    if (bytes) {
        file.message = name + ": 256 values from 0 to 255, a byte array: " + as_bytes;
        return file;
    }
    if (scanned.tokens.size() != samples_needed) {
        const std::string count = scanned.tokens.empty() ? std::string("no") : std::to_string(scanned.tokens.size());
        file.message = name + ": " + count + " samples, 128 needed";
        return file;
    }
    file.ok = true;
    file.note = scanned.note;
    return file;
}

SamplesFile read_samples_file(const char* path, const SamplesColumn& column)
{
    SamplesFile file;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        // Windows refuses to open a directory, where POSIX opens it and
        // refuses to read it: the same message on both.
        const int open_errno = errno;
        struct stat status {};
        const bool directory = stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
        file.message = std::string(path) + (directory ? ": cannot read: " : ": cannot open: ") +
                       std::strerror(directory ? EISDIR : open_errno);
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
    return read_samples_text(text, path, column);
}
