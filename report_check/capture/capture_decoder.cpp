/*
 * Turns a capture fed in chunks of any size into console text for a sink. Bytes wait in pending_
 * until the first line, or its first 64 bytes, shows the form; from then on console bytes go
 * straight to the sink, while a LAVA log is cut into lines and parsed, and the messages of its
 * target records are passed on. The caller feeds the chunks in order and then calls finish(),
 * which settles a short capture and a last line without a line feed. A false result means that the
 * sink takes no more.
 */
#include "capture/capture_decoder.h"

#include "capture/lava_log.h"

#include <algorithm>

namespace {

// Enough of the first line to tell its form.
constexpr std::size_t decision_bytes = 64;
// A LAVA record holds at most one console line, which the splitter bounds
// far lower; longer records are the dispatcher's own (a job's description)
// and are skipped unread.
constexpr std::size_t max_record_length = 1 << 18;

} // namespace

bool CaptureDecoder::feed(const char* data, std::size_t size)
{
    if (summary_.form == CaptureForm::undecided) {
        pending_.append(data, size);
        if (pending_.size() < decision_bytes && pending_.find('\n') == std::string::npos) {
            return true;
        }
        return decide(false);
    }
    if (summary_.form == CaptureForm::console) {
        return sink_(data, size);
    }
    return decode(std::string_view(data, size));
}

bool CaptureDecoder::finish()
{
    if (summary_.form == CaptureForm::undecided) {
        return decide(true);
    }
    if (summary_.form == CaptureForm::lava_log && (!pending_.empty() || record_too_long_)) {
        // A last line without its line feed: a record if it is whole, else
        // where the reading stopped (a live read ends at the TDH line).
        const std::string last = std::move(pending_);
        pending_.clear();
        // A cut tail is dropped without being counted as malformed, and the result stays true.
        const bool cut = record_too_long_ || !parse_lava_record(last);
        record_too_long_ = false;
        return cut || lava_line(last);
    }
    return true;
}

bool CaptureDecoder::decide(bool at_end)
{
    const std::string_view first(pending_.data(), std::min(pending_.find('\n'), pending_.size()));
    if (!at_end && first.size() == pending_.size() && first.size() < decision_bytes) {
        return true;
    }
    summary_.form = looks_like_lava_record(first) ? CaptureForm::lava_log : CaptureForm::console;
    summary_.output_yaml = summary_.form == CaptureForm::lava_log && first.rfind("- ", 0) == 0;
    // The bytes are moved out first because decode() builds its partial line in pending_, which
    // must start empty.
    std::string bytes = std::move(pending_);
    pending_.clear();
    const bool more = summary_.form == CaptureForm::console ? sink_(bytes.data(), bytes.size()) : decode(bytes);
    // The form is settled by now, so this finish() cannot come back here; it handles a LAVA line
    // left in pending_.
    return more && (!at_end || finish());
}

bool CaptureDecoder::decode(std::string_view data)
{
    for (std::size_t end; !data.empty(); data.remove_prefix(end + 1)) {
        end = data.find('\n');
        const std::string_view piece = data.substr(0, end);
        if (!record_too_long_ && pending_.size() + piece.size() <= max_record_length) {
            pending_.append(piece);
        } else {
            // Once over 262144 bytes, a line is dropped piece by piece up to its line feed, so
            // pending_ stays bounded.
            record_too_long_ = true;
            pending_.clear();
        }
        if (end == std::string_view::npos) {
            return true;
        }
        const std::string line = std::move(pending_);
        pending_.clear();
        if (!lava_line(line)) {
            return false;
        }
    }
    return true;
}

bool CaptureDecoder::lava_line(std::string_view line)
{
    // Blank lines count here too, so first_malformed is the line's number in the log, from 1.
    log_line_++;
    const bool too_long = record_too_long_;
    record_too_long_ = false;
    if (line.find_first_not_of(" \r") == std::string_view::npos && !too_long) {
        return true;
    }
    summary_.records++;
    const std::optional<LavaRecord> record = too_long ? std::nullopt : parse_lava_record(line);
    if (!record) {
        if (summary_.malformed_records++ == 0) {
            summary_.first_malformed = log_line_;
        }
        return true;
    }
    if (record->level != "target" || !record->message_is_text) {
        return true;
    }
    summary_.console_records++;
    const std::string text = console_text(record->message, summary_.quotes_restored) + '\n';
    return sink_(text.data(), text.size());
}
