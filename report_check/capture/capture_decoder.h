// The one place where a capture's bytes become console text, before its
// lines are split and cleaned. Most captures are the console's bytes
// themselves and pass through unchanged; a capture recorded in a form of
// its own is told by its first line and decoded here: a LAVA job log
// (capture/lava_log.h), whose console is the message of its target
// records. A further form gets its case in CaptureDecoder::decide and
// CaptureDecoder::decode.
#ifndef REPORT_CHECK_CAPTURE_DECODER_H
#define REPORT_CHECK_CAPTURE_DECODER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class CaptureForm { undecided, console, lava_log };

struct DecodedCapture {
    CaptureForm form = CaptureForm::undecided;
    bool output_yaml = false;    // a LAVA log in a server's output.yaml form (a YAML list)
    long records = 0;            // of a LAVA log: every record line
    long console_records = 0;    // its target records, the console
    long malformed_records = 0;  // lines that were not a record, skipped
    long first_malformed = 0;    // the first of them, a line of the log
    long quotes_restored = 0;    // '"' that LAVA had logged as '\"'
};

class CaptureDecoder {
public:
    // Receives console text; returns false when it takes no more.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit CaptureDecoder(Sink sink) : sink_(std::move(sink)) {}

    bool feed(const char* data, std::size_t size);
    bool finish();
    const DecodedCapture& summary() const { return summary_; }

private:
    bool decide(bool at_end);
    bool decode(std::string_view line);
    bool lava_line(std::string_view line);

    Sink sink_;
    DecodedCapture summary_;
    std::string pending_;  // bytes not yet decided on, or a record's partial line
    bool record_too_long_ = false;
    long log_line_ = 0;
};

#endif
