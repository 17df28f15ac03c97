// A LAVA job log read as a capture. lava-run writes one record a line, a
// YAML flow mapping in double-quoted style:
//   {"dt": "2026-01-01T10:00:00.000000", "lvl": "target", "msg": " indice 0\t samples_r:2048\t samples_i:0 "}
// and a server's output.yaml holds the same records as a YAML list, each
// line starting "- ". The records of level "target" are the board's
// console, one console line each. This is YAML, not JSON: the dumper writes
// escapes such as \xE9, \a and \e.
//
// What LAVA did to the console text before it logged it (its ShellLogger):
// CR dropped, two line feeds in a row joined into one, '"' logged as '\"',
// ESC dropped (the rest of an escape sequence stays). Only the quoting can
// be undone; the rest is named in the summary.
#ifndef REPORT_CHECK_LAVA_LOG_H
#define REPORT_CHECK_LAVA_LOG_H

#include <optional>
#include <string>
#include <string_view>

struct LavaRecord {
    std::string level;    // "target", "info", "results", ...
    std::string message;  // decoded; empty when the message is not a string
    bool message_is_text = false;
};

// Whether the first line of a capture is a LAVA record (of either form).
bool looks_like_lava_record(std::string_view first_line);

// One record line, or nothing when the line is not a well-formed record.
std::optional<LavaRecord> parse_lava_record(std::string_view line);

// A YAML double-quoted scalar's escapes decoded: \0 \a \b \t \n \v \f \r \e
// \" \\ \/ and escaped space, \N \_ \L \P, \xNN \uNNNN \UNNNNNNNN (written as
// UTF-8). False on an escape YAML does not have.
bool decode_yaml_escapes(std::string_view text, std::string& out);

// The console text of a target record's message: the backslash LAVA put
// before every '"' taken away again. Counts the quotes restored.
std::string console_text(std::string_view message, long& quotes_restored);

#endif
