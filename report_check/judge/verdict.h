// The verdict on one capture, decided once and held as plain data: the
// capture and how it was read, where its report lies and what is wrong with
// its layout, what it was compared with, every line that differs with both
// texts, what a live read saw, the hints, what came after the report, and the
// result. The renderers (render/) word it as text, JSON or JUnit XML; they
// decide nothing, so that every form says the same.
#ifndef REPORT_CHECK_VERDICT_H
#define REPORT_CHECK_VERDICT_H

#include "capture/capture_decoder.h"
#include "capture/line_cleaner.h"
#include "capture/live_read.h"
#include "capture/report.h"
#include "capture/text_encoding.h"
#include "expected/expected_report.h"
#include "expected/expected_source.h"
#include "judge/compare.h"

#include <memory>
#include <string>
#include <vector>

enum class Result { identical, different, not_a_report };

// The exit status of each result.
constexpr int status_identical = 0;
constexpr int status_different = 1;
constexpr int status_not_a_report = 2;

// How the capture was read.
enum class ReadAs {
    file,     // a regular file, to its end
    live,     // a pipe, FIFO, terminal or serial device, up to the TDH line
    command,  // the standard output of a command that the checker started (--run)
};

// Why no report could be judged; anything but `none` makes the result
// not_a_report.
enum class Unreadable {
    none,
    cannot_read,            // cannot be opened, is a directory, or the command cannot start: `reason` says
    interrupted,            // a signal ended the read before any banner came: `reason` says which
    read_error,
    no_banner,              // no line ends with the banner
    nothing_in_time,        // a live read's time limit passed before any banner
    expected_not_computed,  // the report the capture should equal could not be made
};

// Where the expected report came from.
enum class ExpectedFrom {
    nothing,         // no samples to compute it from: `expected_source.unavailable` says why
    reference_file,  // --reference
    computed,        // this project's analysis of `expected_source.table`
};

enum class TdhState {
    missing,     // no TDH line in the capture
    identical,   // byte for byte
    same_value,  // another spelling of the same value (a NaN's sign)
    differs,
};

// What the expected TDH figure is when bin 1 is zero.
enum class TdhNote { none, undefined, infinite };

// A cause the checker recognises in the differences, and its advice.
struct Hint {
    const char* cause;  // a short name that stays the same: "fused_multiply_add", "cut_short", ...
    std::string text;   // one or a few sentences, ending with a full stop
};

// Every start of the report in a capture but the one judged in full: a
// report cut short by a new start (a reset, a watchdog), the program started
// again after its report, a log appended to by a later run. Each is
// compared with the expected report as far as it goes.
struct OtherReport {
    enum class State {
        identical,
        identical_so_far,  // cut short, and every line it has is right
        different,
        not_compared,      // one of more different reports than the checker keeps
    };

    int number = 0;        // its place among the capture's starts, from 1
    long started_at = 0;   // the line of its banner
    long last_line = 0;
    bool complete = false;
    bool cut_by_next = false;  // incomplete where the next start began, not at the end of the capture
    long log_reopened_at = 0;  // the PuTTY log header before its banner: an appended log, opened again
    int same_as = 0;       // the number of an earlier start whose report it repeats line for line, 0: none
    State state = State::identical;
    // Its lines; null when same_as is set (that start's report holds them)
    // or it was not compared, and none (one empty report for all) when it
    // does not differ. Shared: a night of resets is many starts.
    std::shared_ptr<const Report> report;
    Comparison comparison;
    int differing_lines = 0;  // listing lines that differ, missing ones left out
    bool tdh_differs = false;
    long problem_count = 0;
};

// A capture whose lines were broken at one display column (a terminal
// window's copy, a log that wraps), joined back: the report judged is the
// joined one, its lines named by where each begins in the capture.
struct JoinedReport {
    int column = 0;   // where the lines were broken; 0: no lines joined
    long joined = 0;  // lines made whole again
};

struct Verdict {
    // The capture and how it was read.
    std::string capture;  // its name: a path, "<stdin>", or the command line of --run
    std::string source;   // of a log of several sources, the tag of the one judged here; empty: the whole capture
    int sources = 0;
    long other_source_lines = 0;
    ReadAs read_as = ReadAs::file;
    long bytes = 0;          // of a capture read to its end
    std::string text;        // its bytes as read, the first kept_capture_bytes of them
    DecodedCapture decoded;  // the form it was recorded in (a LAVA job log), decoded before anything else
    DecodedText encoding;    // the character encoding it was written in (UTF-16), decoded first
    CleanedInput cleaned;    // what a terminal program had added, and was removed
    LiveRead live;           // live.live: what only a live read shows
    Unreadable unreadable = Unreadable::none;
    std::string reason;      // with cannot_read and interrupted, in words
    LongLines long_lines;    // lines too long to be report lines, outside every report, skipped
    long text_bytes = 0;     // of the capture's first bytes looked at, those that are text
    long bytes_looked_at = 0;

    // Its report: where it lies, its layout problems with their line
    // numbers, and every line as read (joined back, for a capture whose
    // lines were broken at one column).
    Report report;
    JoinedReport joined;
    TableMatch table;  // the test table its sample lines are

    // The expected report.
    ExpectedFrom expected_from = ExpectedFrom::nothing;
    ExpectedSource expected_source;  // with ExpectedFrom::computed or nothing
    TableMatch expected_table;       // the table its samples are
    Report expected;                 // empty with ExpectedFrom::nothing

    // The comparison, when there was something to compare with.
    bool compared = false;
    Comparison comparison;  // per listing: the counts and every differing line
    TdhState tdh = TdhState::missing;
    TdhNote tdh_note = TdhNote::none;
    bool run_faulty = false;  // --run: the command ended by itself or wrote to standard error
    int shared_device_gaps = 0;  // a live read: the places where pieces of the report went to another reader
    std::vector<Hint> hints;

    // What came after the report: a board's fault or exit line.
    long end_line = 0;  // 0: none
    std::string end_text;

    // The capture's other starts of the report, each compared.
    int judged_number = 0;  // the place of `report` among the starts, from 1; 0: no banner
    int starts = 0;
    std::vector<OtherReport> others;  // in the order they came
    bool interleaved = false;  // two reports' lines alternate in one start: two sources in one log

    Result result = Result::not_a_report;
    int status = status_not_a_report;
};

#endif
