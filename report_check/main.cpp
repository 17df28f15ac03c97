// report_check: finds the analyser's report in a captured console log, or in
// the output of a program, terminal or serial line as it arrives, checks its
// layout and compares it with the report this project computes (or with a
// given one), and says where and how it differs.
#include "capture/readings.h"
#include "capture/report_reader.h"
#include "command_line.h"
#include "expected/expected_source.h"
#include "judge/judge.h"
#include "live/live_input.h"
#include "render/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::FILE* open_input(const char* path) { return std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb"); }

// The report of --reference: it must be complete and well formed. False
// after a message.
bool read_reference(const char* path, Report& reference)
{
    std::FILE* in = open_input(path);
    if (in == nullptr) {
        std::fprintf(stderr, "%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    const ReadResult read = read_report(in);
    if (in != stdin) {
        std::fclose(in);
    }
    const Report& r = read.report;
    const bool one_report = read.starts.size() == 1 && read.long_lines.count == 0;
    if (read.read_error || !one_report || !r.banner_found || !r.complete || r.problem_count > 0) {
        std::fprintf(stderr, "%s: not a complete, well-formed report, so it cannot serve as reference\n", path);
        for (const Problem& p : r.problems) {
            std::fprintf(stderr, "%s:%ld: %s\n", path, p.line_number, p.message.c_str());
        }
        return false;
    }
    reference = r;
    return true;
}

// The signal that ended a live read, in words; empty for none.
std::string interruption_name(int number)
{
    switch (number) {
    case 0: return "";
    case SIGINT: return "SIGINT (Ctrl-C)";
    case SIGTERM: return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP (the terminal closed)";
#endif
#ifdef SIGBREAK
    case SIGBREAK: return "Ctrl-Break";
#endif
    default: break;
    }
    return "signal " + std::to_string(number);
}

std::string command_name(char** command)
{
    std::string name;
    for (char** word = command; *word != nullptr; word++) {
        name += (word == command ? "" : " ") + std::string(*word);
    }
    return name;
}

// The verdicts on one capture (one for each source of a log of several), or
// on the command of --run when `path` is null.
std::vector<Verdict> check(const char* path, const Options& options, const Report* reference)
{
    const std::string name = path == nullptr              ? command_name(options.command)
                             : std::strcmp(path, "-") == 0 ? std::string("<stdin>")
                                                           : std::string(path);
    ReadResult capture;
    std::string error;
    const bool read = path == nullptr ? run_and_read(options.command, options.live, capture, error)
                                      : read_capture(path, options.live, capture, error);
    if (!read) {
        return {unreadable(name.c_str(), Unreadable::cannot_read, error)};
    }
    // What was read before an interruption is judged: a report cut short there.
    capture.live.interrupted = interruption_name(interrupting_signal());
    return judge_each_source(name.c_str(), readings_of(std::move(capture)), reference, options.choice);
}

// What a verdict keeps once its text is written: of the capture's bytes only
// what a form shows, and nothing of what only judging needed; with no form
// to write, only its result. A run of many large captures stays small.
Verdict kept_for_forms(Verdict v, const Options& options)
{
    if (options.files.empty()) {
        Verdict result;
        result.result = v.result;
        result.status = v.status;
        return result;
    }
    std::size_t shown = 0;
    for (const VerdictFile& file : options.files) {
        shown = std::max(shown, file.capture_bytes_shown);
    }
    if (v.text.size() > shown) {
        v.text.resize(shown);
    }
    v.text.shrink_to_fit();
    v.live.received.clear();
    v.live.received.shrink_to_fit();
    return v;
}

// The verdict in the forms asked for beside the text. False after a message
// when one could not be written.
bool write_files(const std::vector<Verdict>& verdicts, const Options& options)
{
    bool written = true;
    for (const VerdictFile& file : options.files) {
        const bool to_stdout = std::strcmp(file.path, "-") == 0;
        std::FILE* out = to_stdout ? stdout : std::fopen(file.path, "wb");
        bool ok = out != nullptr && file.write(verdicts, out);
        ok = out != nullptr && std::fflush(out) == 0 && ok;
        ok = (to_stdout || out == nullptr || std::fclose(out) == 0) && ok;
        if (!ok) {
            std::fprintf(stderr, "report_check: %s %s: cannot write: %s\n", file.option, file.path,
                         std::strerror(errno));
            written = false;
        }
    }
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = read_command_line(argc, argv, options); status >= 0) {
        return status;
    }
    if (options.print_expected) {
        return print_expected_report(options.choice);
    }
    Report reference;
    if (options.reference_path != nullptr && !read_reference(options.reference_path, reference)) {
        return status_not_a_report;
    }
    const Report* given = options.reference_path != nullptr ? &reference : nullptr;

    // With a verdict file on standard output, the text goes to standard error.
    bool file_on_stdout = false;
    for (const VerdictFile& file : options.files) {
        file_on_stdout = file_on_stdout || std::strcmp(file.path, "-") == 0;
    }
    std::FILE* text = file_on_stdout ? stderr : stdout;

    // Each capture's text is written once it is judged.
    std::vector<Verdict> verdicts;
    int status = status_identical;
    bool interrupted = false;
    const auto take = [&](std::vector<Verdict> read) {
        for (Verdict& verdict : read) {
            write_text(verdict, text, stderr);
            status = verdict.status > status ? verdict.status : status;
            interrupted = interrupted || !verdict.live.interrupted.empty();
            verdicts.push_back(kept_for_forms(std::move(verdict), options));
        }
    };
    if (options.command != nullptr) {
        take(check(nullptr, options, given));
    }
    for (std::size_t c = 0; c < options.captures.size() && !interrupted; c++) {
        take(check(options.captures[c], options, given));
    }
    if (verdicts.size() > 1) {
        write_counts(verdicts, text);
    }
    return write_files(verdicts, options) ? status : status_not_a_report;
}
