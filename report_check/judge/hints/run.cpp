/*
 * Defines constant rows, each pairing a detector with either a fixed text or a function that words
 * it, the other pointer being null. Detectors and wordings keep no state: each works out what it
 * needs from the finished verdict, so a wording relies on its own detector having returned true
 * for the same verdict. The emulator's notice is the one row that parses captured text, splitting
 * standard error into lines and quoting each for the command line.
 */
#include "judge/hints/run.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string table_name(int table) { return "signal_" + std::to_string(table); }

// The complete lines that the command wrote on standard error, each once,
// without its line end; those cut short or holding control bytes cannot be
// named on a command line.
std::vector<std::string> stderr_lines(const LiveRead& live, bool& all)
{
    std::vector<std::string> lines;
    // Cleared as soon as something on standard error is not covered by the returned lines; a
    // repeated line is covered by its first copy.
    all = true;
    for (std::size_t start = 0; start < live.stderr_text.size();) {
        const std::size_t end = live.stderr_text.find('\n', start);
        if (end == std::string::npos) {
            all = false;
            break;
        }
        std::string line = live.stderr_text.substr(start, end - start);
        // Stripped before the test below, which would otherwise reject each line that ends in CR
        // LF as holding a control byte.
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        start = end + 1;
        bool printable = true;
        for (const char ch : line) {
            // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative
            // where char is signed.
            printable = printable && (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') && ch != '\x7f';
        }
        all = all && printable;
        if (printable && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
    }
    // More bytes counted than text kept means that the end was not stored, even if the kept text
    // stops at a line feed.
    all = all && live.stderr_bytes <= static_cast<long>(live.stderr_text.size());
    return lines;
}

// The line as one word of a POSIX shell: in single quotes, each of its own
// single quotes written as '\''.
std::string shell_quoted(const std::string& line)
{
    // For example, it's becomes 'it'\''s': close the quotes, an escaped quote, open them again.
    std::string quoted = "'";
    for (const char ch : line) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

// The text says that the report is identical, so everything but standard error must be in order
// here. The last test needs at least one line that can be named, since the advice would otherwise
// offer no option; whether the lines are complete matters only to the wording.
bool only_stderr_differs(const Verdict& v)
{
    bool all = true;
    return v.live.command && v.live.stderr_bytes > 0 && !v.live.ended_by_itself && v.report.complete &&
           v.report.problem_count == 0 && v.comparison.identical() && !stderr_lines(v.live, all).empty();
}

std::string emulator_notice_text(const Verdict& v)
{
    bool all = true;
    const std::vector<std::string> lines = stderr_lines(v.live, all);
    std::string options;
    for (const std::string& line : lines) {
        // Two lines a and b give: --allow-stderr 'a' --allow-stderr 'b'.
        options += (options.empty() ? "" : " ") + std::string("--allow-stderr ") + shell_quoted(line);
    }
    return "the report itself is identical, but the command wrote on standard error, which the analysers never "
           "do: add " + options + " (before --run) if " + (lines.size() == 1 ? "that line is" : "those lines are") +
           " the emulator's own notice, not the port's, as QEMU 7.2's lm3s6965evb writes 'Timer with period zero, "
           "disabling' as it starts" +
           (all ? "" : "; the rest of standard error was cut short or holds control bytes, and cannot be allowed "
                       "line by line") +
           ".";
}

} // namespace

const HintRule comma_decimal_hint = {
    "comma_decimal", Explains::differences, [](const Verdict& v) { return v.report.comma_decimal; },
    "the numbers use a comma as decimal separator: the port changed its numeric locale (setlocale with "
    "LC_NUMERIC or LC_ALL) before printing; the report is written in the C locale, with a point.",
    nullptr};

// Interleaved reports are left out, because there a second banner before the first report's end
// comes from another source, not from a restart.
const HintRule started_twice_hint = {
    "started_twice", Explains::nothing, [](const Verdict& v) { return v.report.restarted_at > 0 && !v.interleaved; },
    nullptr,
    [](const Verdict& v) {
        return "the banner appears again at line " + std::to_string(v.report.restarted_at) +
               ", before the report that began earlier was complete: the program started again (a reset or a "
               "watchdog?); the first complete report is the one judged above, and every start is compared, the "
               "cut one as far as it goes.";
    }};

// Applies only without a reference file; with one, the row below compares the two tables instead,
// so the two never both apply.
const HintRule other_programs_table_hint = {
    "other_programs_table", Explains::differences,
    [](const Verdict& v) {
        return v.expected_from != ExpectedFrom::reference_file && v.table.exact() &&
               (v.table.table == 1 || v.table.table == 4);
    },
    nullptr,
    [](const Verdict& v) {
        return "the samples are " + table_name(v.table.table) +
               "'s, which neither analyse_signal_2 nor analyse_signal_3 analyses: the build chose another table "
               "than its program's.";
    }};

// Both tables must be matched exactly, so that a few changed samples are not taken for another
// table.
const HintRule reference_of_another_table_hint = {
    "reference_of_another_table", Explains::differences,
    [](const Verdict& v) {
        return v.expected_from == ExpectedFrom::reference_file && v.table.exact() && v.expected_table.exact() &&
               v.table.table != v.expected_table.table;
    },
    nullptr,
    [](const Verdict& v) {
        return "the capture lists the samples of " + table_name(v.table.table) + " and the reference those of " +
               table_name(v.expected_table.table) +
               ": compare with the other program's reference, or check the table chosen at build time.";
    }};

const HintRule emulator_notice_hint = {"emulator_notice", Explains::nothing, only_stderr_differs, nullptr,
                                       emulator_notice_text};
