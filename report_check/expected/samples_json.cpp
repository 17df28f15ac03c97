// The samples-file reader's JSON objects, as json.dump writes them: the
// list that the object holds, or the one chosen by its key. Only the
// object's structure is read; the list's numbers are read as any list's.
#include "expected/samples_scan.h"

#include <algorithm>
#include <optional>

namespace samples_scan {

namespace {

// Walks an object's structure only, to find the one list that holds the samples, and leaves the
// cutting of its numbers to delimited_tokens. json_tokens wraps the text in a Json; chosen_list
// has members_of collect the members, which moves along by string_end and value_end, and then
// picks one. The steps pass offsets into the same text. One that fails leaves its message in
// Json::error and returns `fault`, so a caller must test for that before it uses the offset.
const char* const members_rule = "a JSON object's members are \"KEY\": VALUE, separated by commas";
constexpr std::size_t fault = std::string_view::npos;

long line_at(std::string_view text, std::size_t at)
{
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Gives text.size() when only blanks are left, so callers compare the result with the size before
// they index.
std::size_t skip_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_blank(text[at])) {
        at++;
    }
    return at;
}

// The object's text and the first fault found in it: each step returns an
// offset, or `fault` once `error` says what is wrong.
struct Json {
    std::string_view text;
    // chosen_list takes an empty error as success, so each refusal must go through failed().
    std::string error;

    std::size_t failed(std::size_t at, const std::string& what)
    {
        error = at_line(line_at(text, at)) + what;
        return fault;
    }

    std::size_t string_end(std::size_t at)
    {
        std::size_t n = at + 1;
        while (n < text.size() && text[n] != '"') {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string. This can step past the end of the text, hence the >= below.
            n += text[n] == '\\' ? 2 : 1;
        }
        return n >= text.size() ? failed(at, "a '\"' string is never closed") : n + 1;
    }

    // The offset after the value that begins at text[at]: a string, a list
    // or object with all that it holds, or a word (a number, true, null).
    std::size_t value_end(std::size_t at)
    {
        // `at` must be inside the text, as it is read without a test; members_of checks that
        // first.
        if (text[at] == '"') {
            return string_end(at);
        }
        if (text[at] == '[' || text[at] == '{') {
            // The opening bracket makes it 1 and the value ends where it is 0 again: [1,[2]] goes
            // 1, 2, 1, 0.
            int depth = 0;
            for (std::size_t n = at; n < text.size();) {
                // Strings are passed over whole, so that a bracket inside one does not change the
                // depth.
                if (text[n] == '"') {
                    n = string_end(n);
                    if (n == fault) {
                        return fault;
                    }
                    continue;
                }
                depth += text[n] == '[' || text[n] == '{' ? 1 : text[n] == ']' || text[n] == '}' ? -1 : 0;
                if (depth == 0) {
                    return n + 1;
                }
                n++;
            }
            return failed(at, std::string("'") + text[at] + "' is never closed");
        }
        std::size_t n = at;
        while (n < text.size() && !is_blank(text[n]) && text[n] != ',' && text[n] != ']' && text[n] != '}') {
            n++;
        }
        // No character taken means that the value is absent, as in {"a":,}. The word itself is not
        // checked.
        return n == at ? failed(at, members_rule) : n;
    }
};

// The key is a view into the Json's text, without its quotes and with its escapes as written.
struct Member {
    std::string_view key;
    std::size_t value;  // the offsets of its value, and after it
    std::size_t end;
};

// The members of the object at text[start]; `after` is the offset after
// it, or `fault`.
std::vector<Member> members_of(Json& json, std::size_t start, std::size_t& after)
{
    const std::string_view text = json.text;
    const std::string unclosed = "'{' is never closed";
    std::vector<Member> members;
    std::size_t at = skip_blanks(text, start + 1);
    // Stays `fault` on each early return for an error; only a completed object replaces it.
    after = fault;
    // A '}' is accepted here only before the first member, so {"a":1,} is refused: after the comma
    // a key must follow.
    while (at < text.size() && !(text[at] == '}' && members.empty())) {
        const std::size_t key_end = text[at] == '"' ? json.string_end(at) : json.failed(at, members_rule);
        if (key_end == fault) {
            return members;
        }
        const std::size_t colon = skip_blanks(text, key_end);
        if (colon == text.size() || text[colon] != ':') {
            colon == text.size() ? json.failed(start, unclosed) : json.failed(colon, members_rule);
            return members;
        }
        const std::size_t value = skip_blanks(text, colon + 1);
        const std::size_t end = value == text.size() ? json.failed(start, unclosed) : json.value_end(value);
        if (end == fault) {
            return members;
        }
        // key_end is past the closing quote: for "ab" at offset 0 it is 4, and the key's length is
        // 4 - 0 - 2 = 2.
        members.push_back({text.substr(at + 1, key_end - at - 2), value, end});
        at = skip_blanks(text, end);
        if (at < text.size() && text[at] == '}') {
            after = at + 1;
            return members;
        }
        if (at < text.size() && text[at] != ',') {
            json.failed(at, members_rule);
            return members;
        }
        // If the text ended after the value, `at` goes beyond its size, the loop stops and the
        // object is reported as unclosed.
        at = skip_blanks(text, at + 1);
    }
    after = at < text.size() ? at + 1 : json.failed(start, unclosed);  // {}
    return members;
}

template <typename Keep>
std::string keys_of(const std::vector<Member>& members, Keep keep)
{
    std::vector<std::string_view> keys;
    for (const Member& member : members) {
        if (keep(member)) {
            keys.push_back(member.key);
        }
    }
    return names_of(keys);
}

// The list chosen by its key, or the only one; `json.error` when none.
std::optional<Member> chosen_list(Json& json, std::size_t start, const SamplesColumn& column)
{
    std::size_t after = 0;
    const std::vector<Member> members = members_of(json, start, after);
    if (after == fault) {
        return std::nullopt;
    }
    if (skip_blanks(json.text, after) < json.text.size()) {
        json.failed(after, "text after the JSON object's '}'");
        return std::nullopt;
    }
    auto is_list = [&](const Member& member) { return json.text[member.value] == '['; };
    const std::size_t lists = static_cast<std::size_t>(std::count_if(members.begin(), members.end(), is_list));
    const bool chosen = !column.chosen.empty();
    // With a repeated key the first list of that name is taken, and members of that name that are
    // not lists are passed over.
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const Member& m) { return is_list(m) && (!chosen || m.key == column.chosen); });
    const std::string has = "the JSON object has ";
    if (lists == 0) {
        auto any = [](const Member&) { return true; };
        json.failed(start, has + "no list: " + (members.empty() ? "it is empty" : "its keys are " + keys_of(members, any)));
    } else if (chosen && found == members.end()) {
        json.failed(start, has + "no list named '" + shown(column.chosen) + "': its lists are " + keys_of(members, is_list));
    } else if (!chosen && lists > 1) {
        json.failed(start, has + std::to_string(lists) + " lists, " + keys_of(members, is_list) + ": choose one with " +
                               column.option + "KEY");
    }
    // An empty error implies that `found` points at a member, since the branches above refuse the
    // other cases.
    return json.error.empty() ? std::optional<Member>(*found) : std::nullopt;
}

} // namespace

std::size_t json_object_start(std::string_view text)
{
    const std::size_t at = skip_blanks(text, 0);
    const std::size_t next = at < text.size() ? skip_blanks(text, at + 1) : text.size();
    // The character after the '{' tells an object from a C initialiser: {1, 2} gives npos, while
    // {} counts as an object and is later refused as empty.
    const bool object = at < text.size() && text[at] == '{' && next < text.size() && (text[next] == '"' || text[next] == '}');
    return object ? at : std::string_view::npos;
}

Scan json_tokens(std::string_view text, std::size_t start, const SamplesColumn& column)
{
    Json json{text, {}};
    const std::optional<Member> list = chosen_list(json, start, column);
    if (!list) {
        Scan result;
        result.error = json.error;
        return result;
    }
    // The piece includes both brackets, as `end` is one past the ']'. Its first line is passed on
    // so that messages count lines from the start of the whole text.
    return delimited_tokens(text.substr(list->value, list->end - list->value), '[', ']',
                            "one list in square brackets, not several or nested ones", line_at(text, list->value));
}

} // namespace samples_scan
