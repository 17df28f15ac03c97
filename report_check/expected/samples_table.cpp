// The samples-file reader's tables: rows of fields, one column of which
// holds the samples, after a header of names and lines of an instrument's
// settings, if any; and the plain lists that are not tables.
#include "expected/samples_scan.h"

#include <algorithm>
#include <optional>

namespace samples_scan {

namespace {

struct Row {
    long line;
    std::vector<std::string_view> fields;
};

// [+-] digits [, digits] [e [+-] digits], the whole text; `fraction` is
// the digits after the comma, empty without one.
bool is_comma_line(std::string_view text, std::string_view& fraction)
{
    std::size_t at = 0;
    auto digits = [&]() {
        const std::size_t start = at;
        while (at < text.size() && is_digit(text[at])) {
            at++;
        }
        return at - start;
    };
    at += !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (digits() == 0) {
        return false;
    }
    fraction = {};
    if (at < text.size() && text[at] == ',') {
        const std::size_t start = ++at;
        if (digits() == 0) {
            return false;
        }
        fraction = text.substr(start, at - start);
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        at++;
        at += at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
        if (digits() == 0) {
            return false;
        }
    }
    return at == text.size();
}

// A file of one number a line (after a header, if any) whose commas are
// decimal commas, as the comma shows where an integer column would not
// have it: digits after it that begin with a 0 (2,048), or are all zeros
// (2048,0), or a line without one (2 beside 1,5).
bool is_decimal_comma_column(const std::vector<Row>& rows)
{
    std::string_view fraction;
    const std::size_t first = !rows.empty() && !is_comma_line(rows[0].fields[0], fraction) ? 1 : 0;
    std::size_t commas = 0;
    bool all_zeros = true;
    bool leading_zero = false;
    for (std::size_t r = first; r < rows.size(); r++) {
        if (!is_comma_line(rows[r].fields[0], fraction)) {
            return false;
        }
        commas += fraction.empty() ? 0 : 1;
        all_zeros = all_zeros && (fraction.empty() || fraction.find_first_not_of('0') == std::string_view::npos);
        leading_zero = leading_zero || (fraction.size() > 1 && fraction[0] == '0');
    }
    return commas > 0 && (commas < rows.size() - first || all_zeros || leading_zero);
}

// The text's non-blank lines cut into fields at the file's separator: a
// semicolon if any line has one (a decimal comma is then part of a field),
// else a tab, else none in a column of decimal commas, else a comma. A
// separator that ends a line ends its last field, as a C array's rows and
// some exports have it.
std::vector<Row> rows_of(std::string_view text)
{
    std::vector<Row> rows;
    long line = 1;
    for (std::size_t start = 0; start <= text.size(); line++) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view content = trimmed(text.substr(start, end - start));
        if (!content.empty()) {
            rows.push_back({line, {content}});
        }
        start = end + 1;
    }
    char separator = ',';
    for (const char candidate : {'\t', ';'}) {
        for (const Row& row : rows) {
            separator = row.fields[0].find(candidate) != std::string_view::npos ? candidate : separator;
        }
    }
    if (separator == ',' && is_decimal_comma_column(rows)) {
        separator = '\n';  // no line holds one
    }
    for (Row& row : rows) {
        const std::string_view content = row.fields[0];
        row.fields.clear();
        for (std::size_t start = 0; start <= content.size();) {
            const std::size_t end = std::min(content.find(separator, start), content.size());
            std::string_view field = trimmed(content.substr(start, end - start));
            if (end == content.size() && field.empty() && !row.fields.empty()) {
                break;
            }
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
                field = field.substr(1, field.size() - 2);
            }
            row.fields.push_back(field);
            start = end + 1;
        }
    }
    return rows;
}

bool looks_like_number(std::string_view field)
{
    field.remove_prefix(!field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0);
    return !field.empty() && (is_digit(field[0]) || (field.size() > 1 && field[0] == '.' && is_digit(field[1])));
}

// A first row of names: none of its fields is a number, and one at least
// is not empty (pandas leaves the index column's name empty).
bool is_header(const Row& row)
{
    bool named = false;
    for (const std::string_view field : row.fields) {
        if (looks_like_number(field)) {
            return false;
        }
        named = named || !field.empty();
    }
    return named;
}

// Rows of the same number of fields, two or more, each a single word: a
// table, unless the fields add up to exactly the samples needed, which is
// a list written in rows (a C array's numbers, 8 or 16 a line).
bool is_table_shape(const std::vector<Row>& rows)
{
    if (rows.size() < 2 || rows[0].fields.size() < 2 || rows.size() * rows[0].fields.size() == samples_needed) {
        return false;
    }
    for (const Row& row : rows) {
        if (row.fields.size() != rows[0].fields.size()) {
            return false;
        }
        for (const std::string_view field : row.fields) {
            if (std::any_of(field.begin(), field.end(), is_blank)) {
                return false;
            }
        }
    }
    return true;
}
// The 0-based index of the chosen column, or the message that says why
// there is none.
std::optional<std::size_t> column_index(const std::vector<Row>& rows, bool header, const SamplesColumn& column,
                                        std::string& error)
{
    const std::size_t columns = rows[0].fields.size();
    const std::string line = at_line(rows[0].line);
    const std::string range = " (1 to " + std::to_string(columns) + ")";
    if (column.chosen.empty()) {
        error = line + "the rows have " + std::to_string(columns) + " columns" +
                (header ? ", named " + names_of(rows[0].fields) : "") + ": choose one with " +
                (header ? column.option + "NAME or " : "") + column.option + "N" + range;
        return std::nullopt;
    }
    bool number = true;
    for (const char ch : column.chosen) {
        number = number && is_digit(ch);
    }
    if (number) {
        const std::size_t wanted = column.chosen.size() > 9 ? 0 : std::stoul(column.chosen);
        if (wanted < 1 || wanted > columns) {
            error = line + "no column " + shown(column.chosen) + ": the rows have " + std::to_string(columns) +
                    (columns == 1 ? " column" : " columns" + range);
            return std::nullopt;
        }
        return wanted - 1;
    }
    for (std::size_t n = 0; header && n < columns; n++) {
        if (rows[0].fields[n] == column.chosen) {
            return n;
        }
    }
    error = line + "no column named '" + shown(column.chosen) + "': " +
            (header ? "the header names " + names_of(rows[0].fields)
                    : "the rows have no header of names; choose by number" + range);
    return std::nullopt;
}

// The fields of one column of a table, as the samples' tokens. A table
// whose rows differ in length is refused before any column is chosen.
Scan column_tokens(const std::vector<Row>& rows, bool header, const SamplesColumn& column)
{
    Scan result;
    for (const Row& row : rows) {
        if (row.fields.size() != rows[0].fields.size()) {
            result.error = at_line(row.line) + std::to_string(row.fields.size()) + " field" +
                           (row.fields.size() == 1 ? "" : "s") + ", where line " + std::to_string(rows[0].line) +
                           " has " + std::to_string(rows[0].fields.size());
            return result;
        }
    }
    const std::optional<std::size_t> index = column_index(rows, header, column, result.error);
    if (!index) {
        return result;
    }
    for (std::size_t r = header ? 1 : 0; r < rows.size(); r++) {
        const Row& row = rows[r];
        if (row.fields[*index].empty()) {
            result.error = at_line(row.line) + "the field of column " + std::to_string(*index + 1) + " is empty";
            return result;
        }
        result.tokens.push_back({row.fields[*index], row.line});
    }
    return result;
}

// The index of a table's header, or of its first row, after lines of an
// instrument's settings (0 when none): the last rows of one width, the row
// of names before them, and before that no row of that width that could be
// one of the table's rows.
std::size_t table_start(const std::vector<Row>& rows)
{
    const std::size_t width = rows.back().fields.size();
    std::size_t body = rows.size();
    while (body > 0 && rows[body - 1].fields.size() == width && !is_header(rows[body - 1])) {
        body--;
    }
    const std::size_t first = body > 0 && rows[body - 1].fields.size() == width ? body - 1 : body;
    if (first == 0 || rows.size() - body < 2) {
        return 0;
    }
    for (std::size_t r = 0; r < first; r++) {
        const std::vector<std::string_view>& fields = rows[r].fields;
        if (fields.size() == width && std::all_of(fields.begin(), fields.end(), looks_like_number)) {
            return 0;
        }
    }
    return first;
}

} // namespace

Scan plain_text_tokens(std::string_view text, const SamplesColumn& column)
{
    std::vector<Row> rows = rows_of(text);
    if (rows.empty()) {
        return {};
    }
    const bool chosen = !column.chosen.empty();
    // Unchosen, a table after lines of settings is refused as a table all the
    // same, its message saying which lines are to be skipped.
    const std::size_t first = chosen || rows.back().fields.size() >= 2 ? table_start(rows) : 0;
    std::string note;
    if (first > 0) {
        rows.erase(rows.begin(), rows.begin() + static_cast<long>(first));
        note = std::to_string(first) + (first == 1 ? " line" : " lines") + " before the " +
               (is_header(rows[0]) ? "header" : "table") + " skipped";
    }
    const bool header = (chosen || rows[0].fields.size() >= 2) && is_header(rows[0]);
    if (chosen || header || is_table_shape(rows)) {
        Scan result = column_tokens(rows, header, column);
        if (!chosen && !result.error.empty() && !note.empty()) {
            result.error += "; " + note + " once one is chosen";
        }
        result.note = note;
        return result;
    }
    const bool commas = std::any_of(rows.begin(), rows.end(), [](const Row& row) {
        return std::any_of(row.fields.begin(), row.fields.end(), is_decimal_comma);
    });
    if (!commas) {
        return plain_tokens(text);
    }
    // Its fields are numbers with decimal commas: the list is theirs.
    Scan result;
    for (const Row& row : rows) {
        for (const std::string_view field : row.fields) {
            for (std::size_t at = 0; at < field.size();) {
                const std::size_t end = std::min(field.find_first_of(" \t\r\v\f", at), field.size());
                if (end > at) {
                    result.tokens.push_back({field.substr(at, end - at), row.line});
                }
                at = end + 1;
            }
        }
    }
    return result;
}

bool is_decimal_comma(std::string_view token)
{
    std::string_view fraction;
    return is_comma_line(token, fraction) && !fraction.empty();
}

bool brackets_in_header(std::string_view text)
{
    const std::size_t first = text.find_first_of("[]{}");
    const std::size_t last = text.find_last_of("[]{}");
    if (first == std::string_view::npos || text.substr(first, last - first).find('\n') != std::string_view::npos) {
        return false;
    }
    // Each closed before the next opens, no separator inside: units, not a
    // list or an initialiser.
    char opened = 0;
    for (const char ch : text.substr(first, last + 1 - first)) {
        if ((ch == '[' || ch == '{') && opened == 0) {
            opened = ch;
        } else if ((ch == ']' && opened == '[') || (ch == '}' && opened == '{')) {
            opened = 0;
        } else if (ch == '[' || ch == ']' || ch == '{' || ch == '}' ||
                   (opened != 0 && (ch == ',' || ch == ';' || ch == '\t'))) {
            return false;  // nested, not closed where it opened, or a list's
        }
    }
    if (opened != 0) {
        return false;
    }
    const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(first), '\n'));
    const std::vector<Row> rows = rows_of(text);
    for (std::size_t n = 0; n + 1 < rows.size(); n++) {
        if (rows[n].line == line) {
            return is_header(rows[n]);
        }
    }
    return false;
}

} // namespace samples_scan
