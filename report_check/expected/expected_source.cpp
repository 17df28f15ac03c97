/*
 * Settles which expected report a capture is compared with, and prints that report on request. The
 * command line's choice is checked first and a samples file loaded. After that, either the report
 * is printed or a source is picked by looking at the capture's own sample lines. Samples that are
 * not one of the four tables go through the single process-wide given set, so the report number
 * given_samples means whatever was stored there last.
 */
#include "expected/expected_source.h"

#include "expected/samples_file.h"

namespace {

// Half the sample lines: a port that got fewer than this many entries of a
// table right is not taken for one analysing that table.
constexpr int table_majority = listing_length / 2;

// Fills `samples` from the capture's listing and returns an empty string, or returns the reason it
// cannot. After a range failure `samples` is partly filled, so use it only when the result is
// empty.
std::string listed_samples_problem(const Report& capture, std::array<std::int16_t, 128>& samples)
{
    int readable = 0;
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& line = capture.listings[samples_listing][static_cast<std::size_t>(n)];
        readable += line.well_formed ? 1 : 0;
    }
    // One unreadable line is enough to refuse: the analysis runs on all 128 samples, and 127 would
    // leave one to be invented.
    if (readable < listing_length) {
        return "only " + std::to_string(readable) +
               " of the 128 sample lines can be read, so the expected report cannot be computed from them";
    }
    for (int n = 0; n < listing_length; n++) {
        const double value = capture.listings[samples_listing][static_cast<std::size_t>(n)].value[0];
        // Tested on the double, before the cast below: 32768 does not fit an int16_t.
        if (value < -32768 || value > 32767) {
            return "the sample line for index " + std::to_string(n) + " lists " +
                   std::to_string(static_cast<long long>(value)) +
                   ", outside -32768 to 32767, so the expected report cannot be computed from the listed samples";
        }
        samples[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(value);
    }
    return {};
}

} // namespace

// `choice.table` must already be set. Conflicting options are refused before the samples file is
// opened, and `choice` changes only once that file has been read successfully.
int prepare_expected(const char* samples_path, const char* column, const char* reference_path, bool print,
                     ExpectedChoice& choice)
{
    constexpr int not_a_report = 2;
    if (samples_path != nullptr && choice.table != 0) {
        std::fprintf(stderr, "report_check: --samples and --table each name the expected report; give one\n");
        return not_a_report;
    }
    if (reference_path != nullptr && (samples_path != nullptr || choice.table != 0)) {
        std::fprintf(stderr, "report_check: --reference gives the expected report itself; it takes no --samples "
                             "or --table\n");
        return not_a_report;
    }
    // --print with --reference alone also ends here, since nothing would be computed.
    if (print && samples_path == nullptr && choice.table == 0) {
        std::fprintf(stderr, "report_check: --print wants --samples FILE or --table NAME\n");
        return not_a_report;
    }
    if (column != nullptr && samples_path == nullptr) {
        std::fprintf(stderr, "report_check: --column chooses the column of the --samples file; give --samples FILE\n");
        return not_a_report;
    }
    if (samples_path == nullptr) {
        return -1;
    }
    SamplesColumn chosen;
    // An empty name means no column was asked for.
    chosen.chosen = column != nullptr ? column : "";
    const SamplesFile file = read_samples_file(samples_path, chosen);
    if (!file.ok) {
        std::fprintf(stderr, "%s\n", file.message.c_str());
        return not_a_report;
    }
    // The samples themselves are not kept in `choice`, only the flag and the name; later calls
    // reach them through given_samples.
    use_given_samples(file.samples);
    choice.samples_file = true;
    choice.samples_name = samples_path;
    if (!file.note.empty()) {
        // What was not read: the report alone goes to standard output.
        choice.samples_name += " (" + file.note + ")";
        if (print) {
            std::fprintf(stderr, "%s: %s\n", samples_path, file.note.c_str());
        }
    }
    return -1;
}

// Needs a choice that prepare_expected accepted with `print` set: with neither a table nor a
// samples file, the number would be 0, which no report has.
int print_expected_report(const ExpectedChoice& choice)
{
    const std::string& text = computed_report_text(choice.samples_file ? given_samples : choice.table);
    if (text.empty()) {
        std::fprintf(stderr, "report_check: the expected report could not be computed\n");
        return 2;
    }
    // The flush is part of the test because fwrite may only fill the buffer, and a full disk then
    // shows up when it is emptied.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "report_check: cannot write the report to standard output\n");
        return 2;
    }
    return 0;
}

// The whole name must match, so "signal_5" and "signal_01" both give 0, the value that also stands
// for no --table.
int table_by_name(const std::string& name)
{
    for (int table = 1; table <= table_count; table++) {
        if (name == "signal_" + std::to_string(table)) {
            return table;
        }
    }
    return 0;
}

// The first rule that applies wins: --table, samples file, majority match, listed samples, closest
// table. May replace the given samples.
ExpectedSource choose_expected(const Report& capture, const TableMatch& listed, const ExpectedChoice& choice)
{
    ExpectedSource source;
    if (choice.table != 0) {
        source.table = choice.table;
        // Set as a full match, 128 of 128, so exact() holds whatever the capture lists.
        source.expected_table = {choice.table, listing_length, listing_length};
        source.described = "the report this project computes for signal_" + std::to_string(choice.table) +
                           " (chosen with --table)";
    } else if (choice.samples_file) {
        // use_given_samples was called with the file's samples.
        source.table = given_samples;
        source.expected_table = {given_samples, listing_length, listing_length};
        source.described = "the report this project computes for the samples in " + choice.samples_name;
    } else if (listed.table != 0 && listed.matching >= table_majority) {
        source.table = listed.table;
        // Keeps the real counts: with 70 of 128 readable lines matching, the table is chosen but
        // exact() is false.
        source.expected_table = listed;
        source.described = "the report this project computes for signal_" + std::to_string(listed.table);
    } else {
        std::array<std::int16_t, 128> samples{};
        source.unavailable = listed_samples_problem(capture, samples);
        if (source.unavailable.empty()) {
            use_given_samples(samples);
            source.table = given_samples;
            source.expected_table = {given_samples, listing_length, listing_length};
            source.described = "the report this project computes for the samples the capture lists; the samples "
                               "themselves cannot be checked against anything (give --samples FILE for that)";
        } else if (listed.table != 0) {
            // Lines lost or garbled on the way (a capture cut short, a device
            // that two programs read) leave no samples to compute from; what
            // can be read is still compared with the closest table.
            source.table = listed.table;
            source.expected_table = listed;
            source.described = "the report this project computes for signal_" + std::to_string(listed.table) +
                               ", the table closest to the sample lines that can be read (" + source.unavailable +
                               ")";
            // The reason now stands in `described`; `unavailable` stays set only when `table` is
            // 0.
            source.unavailable.clear();
        }
    }
    return source;
}
