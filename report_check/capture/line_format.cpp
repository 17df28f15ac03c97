#include "capture/line_format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// printf's %d: an optional minus, then 0 or digits without a leading zero.
bool integer_token(std::string_view token, double* value)
{
    std::size_t at = token.size() > 0 && token[0] == '-' ? 1 : 0;
    const std::string_view digits = token.substr(at);
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    if (digits[0] == '0' && (digits.size() > 1 || at == 1)) {
        return false;
    }
    long long magnitude = 0;
    for (char ch : digits) {
        if (!is_digit(ch)) {
            return false;
        }
        magnitude = magnitude * 10 + (ch - '0');
    }
    *value = static_cast<double>(at == 1 ? -magnitude : magnitude);
    return true;
}

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); i++) {
        const char lower = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (lower != b[i]) {
            return false;
        }
    }
    return true;
}

// The spellings of a NaN that C libraries write for %f: nan and -nan (glibc,
// newlib, mingw-w64), with a kind in parentheses (-nan(ind), the Windows
// runtime's default NaN), in capitals, or the older Windows forms such as
// 1.#QNAN0 and -1.#IND00. Which sign a NaN has is the CPU's choice.
bool nan_token(std::string_view token)
{
    const std::string_view unsigned_part = token.substr(token.size() > 0 && token[0] == '-' ? 1 : 0);
    if (same_letters(unsigned_part.substr(0, 3), "nan")) {
        const std::string_view rest = unsigned_part.substr(3);
        return rest.empty() || (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')' &&
                                rest.find_first_of("()", 1) == rest.size() - 1);
    }
    for (const char* word : {"1.#qnan0", "1.#snan0", "1.#ind00", "1.#qnan", "1.#ind"}) {
        if (same_letters(unsigned_part, word)) {
            return true;
        }
    }
    return false;
}

// printf's %f: an optional minus, 0 or digits without a leading zero, a
// point, six digits; or the C library's words for infinities and NaN.
bool fixed_token(std::string_view token, double* value)
{
    for (const char* word : {"inf", "-inf"}) {
        if (token == word) {
            *value = std::strtod(word, nullptr);
            return true;
        }
    }
    if (nan_token(token)) {
        *value = std::copysign(std::numeric_limits<double>::quiet_NaN(), token[0] == '-' ? -1.0 : 1.0);
        return true;
    }
    std::size_t at = token.size() > 0 && token[0] == '-' ? 1 : 0;
    const std::size_t point = token.find('.');
    if (point == std::string_view::npos || point == at || point - at > 39 || token.size() - point != 7) {
        return false;
    }
    if (token[at] == '0' && point - at > 1) {
        return false;
    }
    for (std::size_t i = at; i < token.size(); i++) {
        if (i != point && !is_digit(token[i])) {
            return false;
        }
    }
    // The checker never changes its locale, so strtod reads a point.
    char copy[48];
    std::memcpy(copy, token.data(), token.size());
    copy[token.size()] = '\0';
    *value = std::strtod(copy, nullptr);
    return true;
}

bool token_char(char ch, char conversion)
{
    if (is_digit(ch) || ch == '-') {
        return true;
    }
    // Letters, parentheses and '#' belong to the spellings of infinities and
    // NaN; fixed_token accepts only those spellings.
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    return conversion == 'f' && (ch == '.' || letter || ch == '(' || ch == ')' || ch == '#' || ch == '_');
}

} // namespace

std::string_view without_line_end(std::string_view line)
{
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool ends_with_banner(std::string_view line)
{
    line = without_line_end(line);
    const std::string_view banner(banner_text);
    return line.size() >= banner.size() && line.substr(line.size() - banner.size()) == banner;
}

const char* listing_format(int listing)
{
    static const char* const formats[] = {
        " indice %d\t samples_r:%d\t samples_i:%d ",
        " indice %d correspond a %d",
        " indice %d\t result_r:%f\t result_i:%f ",
        " indice %d\t amplitude:%f ",
    };
    return formats[listing];
}

std::string shown_format(int listing)
{
    std::string shown = "'";
    for (const char* f = listing_format(listing); *f != '\0'; f++) {
        shown += *f == '\t' ? std::string("<TAB>") : std::string(1, *f);
    }
    return shown + "'";
}

bool match_format(std::string_view text, const char* format, double numbers[3])
{
    std::size_t at = 0;
    int found = 0;
    for (const char* f = format; *f != '\0'; f++) {
        if (f[0] == '%' && (f[1] == 'd' || f[1] == 'f')) {
            const char conversion = *++f;
            const std::size_t start = at;
            while (at < text.size() && token_char(text[at], conversion)) {
                at++;
            }
            const std::string_view token = text.substr(start, at - start);
            double value = 0.0;
            if (!(conversion == 'd' ? integer_token(token, &value) : fixed_token(token, &value))) {
                return false;
            }
            if (found < 3) {
                numbers[found++] = value;
            }
        } else {
            if (at >= text.size() || text[at] != *f) {
                return false;
            }
            at++;
        }
    }
    return at == text.size();
}

std::string collapsed_blanks(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t') {
            blank = true;
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += ch;
    }
    return out;
}
