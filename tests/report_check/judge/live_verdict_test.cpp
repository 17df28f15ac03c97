// The verdict on a live read, given what the read saw: its times, its bytes,
// and how a command that the checker started behaved. The read itself runs
// in real processes (run_live.py); here its outcome is fixed, so that each
// figure and each sentence of the verdict is checked exactly.
#include "capture/report_reader.h"
#include "file_text.h"
#include "judge/judge.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string reference_lines(long count)
{
    const std::string text = read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_2.txt");
    std::size_t end = 0;
    for (long n = 0; n < count && end != std::string::npos; n++) {
        end = text.find('\n', end) + 1;
    }
    return count < 0 ? text : text.substr(0, end);
}

struct VerdictCase {
    const char* name;
    std::string capture;
    std::function<void(LiveRead&)> saw;
    int status;
    std::vector<std::string> present;  // on standard output or error
    std::vector<std::string> absent;
};

// Reads whose whole report came: from a command, from a device, and from a
// command that wrote to standard error too.
std::vector<VerdictCase> whole_reads()
{
    const std::string whole = reference_lines(-1);
    return {
        {"report in well under a second, from a command",
         whole,
         [](LiveRead& live) {
             live.command = true;
             live.pid = 4242;
             live.times_from = "the start of the command";
             live.banner_seconds = 0.0123;
             live.tdh_seconds = 0.599;
             live.ended_with = "SIGTERM";
         },
         status_identical,
         {"live: TDH line 599.0 ms after the start of the command (banner after 12.3 ms)\n",
          "run: pid 4242 was still running and was ended with SIGTERM\n", "result: identical\n"},
         {}},
        {"report over seconds, from a device",
         whole,
         [](LiveRead& live) {
             live.times_from = "opening the device";
             live.banner_seconds = 1.25;
             live.tdh_seconds = 21.5;
         },
         status_identical,
         {"live: TDH line 21.50 s after opening the device (banner after 1.25 s)\n", "result: identical\n"},
         {"run:"}},
        {"command that wrote twice to standard error",
         whole,
         [](LiveRead& live) {
             live.command = true;
             live.pid = 7;
             live.ended_with = "SIGTERM";
             live.stderr_bytes = 25;
             live.stderr_text = "warming up\nstill warm\n";
         },
         status_different,
         {"run: 25 byte(s) on standard error before it was ended, the first line 'warming up'\n",
          "result: different\n"},
         {}},
    };
}

// Reads that ended before their report did: silence, noise, a crash, a
// device closed.
std::vector<VerdictCase> cut_short_reads()
{
    const std::string half = reference_lines(270);
    return {
        {"silent until the time limit",
         "",
         [](LiveRead& live) {
             live.timed_out = true;
             live.time_limit = 5;
         },
         status_not_a_report,
         {"capture: nothing readable arrived in 5 s: not a single byte\n"},
         {"byte(s) in"}},
        {"noise without a banner until the time limit",
         "boot\r\nrom: 0x1f\r\n",
         [](LiveRead& live) {
             live.timed_out = true;
             live.time_limit = 5;
             live.bytes = 17;
             live.lines = 2;
         },
         status_not_a_report,
         {"capture: nothing readable arrived in 5 s: 17 byte(s) in 2 line(s), and no line ends with the banner"},
         {"not a single byte"}},
        {"command that crashed half-way",
         half,
         [](LiveRead& live) {
             live.command = true;
             live.pid = 4242;
             live.ended_by_itself = true;
             live.ended_pid = 4242;  // the command itself was the last to end
             live.how_it_ended = "killed by signal 11 (Segmentation fault)";
             live.ended_after_line = 270;
         },
         status_different,
         {"run: pid 4242 ended by itself, killed by signal 11 (Segmentation fault), after line 270, before the "
          "report was complete\n",
          "where the command ended by itself, killed by signal 11 (Segmentation fault)"},
         {"the input ended before the TDH line", "time limit"}},
        {"device closed half-way",
         half,
         [](LiveRead& live) { live.times_from = "opening the device"; },
         status_different,
         {"live: the input ended before the TDH line\n"},
         {"run:", "ended by itself"}},
    };
}

// The read's report judged with what it saw, and its verdict's text.
void expect_verdict(const VerdictCase& c)
{
    SCOPED_TRACE(c.name);
    ReadResult read = read_report(c.capture.data(), c.capture.size());
    read.live.live = true;
    c.saw(read.live);
    std::FILE* out = temporary_file();
    std::FILE* err = temporary_file();
    const int status = write_text(judge("capture", reading_of(read), nullptr), out, err);
    const std::string both = slurp(out) + slurp(err);
    EXPECT_EQ(status, c.status) << both;
    for (const std::string& text : c.present) {
        EXPECT_NE(both.find(text), std::string::npos) << "missing: " << text << "\n" << both;
    }
    for (const std::string& text : c.absent) {
        EXPECT_EQ(both.find(text), std::string::npos) << "unexpected: " << text << "\n" << both;
    }
}

TEST(LiveVerdict, FiguresAndSentencesFollowWhatTheReadSaw)
{
    for (const auto& reads : {whole_reads(), cut_short_reads()}) {
        for (const VerdictCase& c : reads) {
            expect_verdict(c);
        }
    }
}

} // namespace
