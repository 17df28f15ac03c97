// report_check: finds the analyser's report in a captured console log, or in
// the output of a program, terminal or serial line as it arrives, checks its
// layout and compares it with the report this project computes (or with a
// given one), and says where and how it differs.
#include "check.h"
#include "expected_source.h"
#include "live_input.h"
#include "report_parser.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns the exit status as well, so that a caller can write "return usage(stderr)": 0 when help
// was asked for, status_not_a_report when the arguments were wrong.
int usage(std::FILE* to)
{
    // The text has three %g places, filled in the order of the last line: the grace before
    // SIGKILL, the watch after the report, the default time limit. Text added with another %
    // conversion needs its argument at the matching position, and a literal percent sign must be
    // doubled.
    std::fprintf(to,
                 "usage: report_check [OPTION...] CAPTURE\n"
                 "       report_check [OPTION...] --run [--] COMMAND [ARGUMENT...]\n"
                 "  CAPTURE  where the report is, or - for standard input:\n"
                 "           a regular file (a captured console log) is read to its end, and a banner\n"
                 "           seen again there starts the report anew (after a complete report, it is\n"
                 "           named and its report checked too); terminal escape sequences, and a\n"
                 "           prefix of the banner line's shape before every line (a timestamp), are\n"
                 "           removed first;\n"
                 "           anything else (a pipe, a FIFO, a terminal, a pseudo-terminal, a serial\n"
                 "           device) is read live: up to the end of its first complete report, the\n"
                 "           TDH line, then the verdict comes at once\n"
                 "  --run COMMAND  start COMMAND (an analyser, a cross build under qemu-aarch64, a\n"
                 "           board image under qemu-system-arm), read its standard output live, then\n"
                 "           end it and all it started, wherever it went (SIGTERM, SIGKILL after %g s),\n"
                 "           and wait for each; its output is read while any process holds it open;\n"
                 "           the verdict adds how long the report took, whether the command ended\n"
                 "           by itself (before its report was done, or within %g s after it), and\n"
                 "           what it wrote to standard error\n"
                 "  --timeout SECONDS  time limit of a live read, from its start (default %g;\n"
                 "           0: none); regular files have none\n"
                 "  --baud RATE  the speed of a terminal or serial device (e.g. 115200); the line is\n"
                 "           always set to raw mode, 8 data bits, no parity, one stop bit while it is\n"
                 "           read, and given back its settings afterwards\n"
                 "  --allow-stderr LINE  with --run, a line the command may write on standard error\n"
                 "           (an emulator's own notice) without making the result different; the verdict\n"
                 "           says it was seen; repeatable\n"
                 "  --reference FILE  compare with the report in FILE instead of the computed one\n"
                 "  --samples FILE  compare with the report computed for the 128 samples in FILE, and\n"
                 "           the capture's sample listing with them: integers separated by spaces,\n"
                 "           commas or line ends, '#', '//' and '/* */' comments, or a C source with one\n"
                 "           { ... } initialiser. Without --samples or --table, a capture whose samples\n"
                 "           are not one of the four tables is compared with the report computed for\n"
                 "           the samples it lists\n"
                 "  --table NAME  compare with the report of signal_1, signal_2, signal_3 or signal_4\n"
                 "  --print  with --samples or --table: write the expected report (525 lines) to\n"
                 "           standard output instead of checking a capture\n"
                 "exit status: 0 identical, 1 readable but different (a live report cut short at the\n"
                 "time limit included), 2 not a report or unreadable (nothing readable within the\n"
                 "time limit included)\n",
                 end_grace, watch_after_report, default_time_limit);
    return to == stdout ? 0 : status_not_a_report;
}

// May return stdin itself, so whoever closes the stream must check for that first. Binary mode
// keeps CR LF line ends and the bytes of UTF-16 text as they are. On failure it returns null, and
// errno tells why.
std::FILE* open_input(const char* path) { return std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb"); }

// Accepts a text only if all of it is one finite number of at least 0. "2.5" passes; "10s" fails
// because end stops at the s, "" because end never moves, "1e999" because strtod sets errno, and
// "nan" or "inf" at isfinite. *value is written even when the result is false.
bool parse_number(const char* text, double* value)
{
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would make a good number fail.
    errno = 0;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(*value) && *value >= 0;
}

} // namespace

// Works in a fixed order: parse the arguments, let prepare_expected act on them, refuse
// combinations that make no sense, read the reference, read the capture, judge. The reference
// comes before the capture, so a bad one is reported before any command is started or device is
// read.
int main(int argc, char** argv)
{
    const char* reference_path = nullptr;
    const char* capture_path = nullptr;
    // Points into argv at the first word of the command; null means that --run was not given.
    char** command = nullptr;
    LiveOptions options;
    const char* samples_path = nullptr;
    ExpectedChoice choice;
    bool print_expected = false;
    for (int i = 1; i < argc; i++) {
        // Guards each argv[++i] below. An option that needs a value but stands last fails its own
        // branch and reaches the "wants a value" branch further down.
        const bool has_value = i + 1 < argc;
        double number = 0;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return usage(stdout);
        }
        if (std::strcmp(argv[i], "--reference") == 0 && has_value) {
            // The next argument is taken as the value whatever it looks like, so "--reference
            // --print" names a file called --print.
            reference_path = argv[++i];
        } else if (std::strcmp(argv[i], "--samples") == 0 && has_value) {
            samples_path = argv[++i];
        } else if (std::strcmp(argv[i], "--table") == 0 && has_value) {
            choice.table = table_by_name(argv[++i]);
            // table_by_name answers 0 for a name it does not know, so 0 never stands for a table
            // here.
            if (choice.table == 0) {
                std::fprintf(stderr, "report_check: --table wants signal_1, signal_2, signal_3 or signal_4: %s\n",
                             argv[i]);
                return usage(stderr);
            }
        } else if (std::strcmp(argv[i], "--print") == 0) {
            print_expected = true;
        } else if (std::strcmp(argv[i], "--timeout") == 0 && has_value) {
            // 0 passes on purpose: it means no time limit. The test for 1e6 is separate because
            // parse_number has no upper bound.
            if (!parse_number(argv[++i], &number) || number > 1e6) {
                std::fprintf(stderr, "report_check: --timeout wants seconds, 0 to 1000000: %s\n", argv[i]);
                return usage(stderr);
            }
            options.time_limit = number;
        } else if (std::strcmp(argv[i], "--baud") == 0 && has_value) {
            // Whole numbers only: 115200 passes, while 115200.5 differs from its floor and is
            // refused. The bound of 1e8 keeps the cast below within a 32-bit long, and the lower
            // bound of 1 leaves 0 free to mean that no speed was given.
            if (!parse_number(argv[++i], &number) || number < 1 || number != std::floor(number) || number > 1e8) {
                std::fprintf(stderr, "report_check: --baud wants a line speed such as 115200: %s\n", argv[i]);
                return usage(stderr);
            }
            options.baud = static_cast<long>(number);
        } else if (std::strcmp(argv[i], "--allow-stderr") == 0 && has_value) {
            options.allowed_stderr.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--run") == 0) {
            // Skips one "--" after --run. With "--run -- prog x" and --run at argument 1, first is
            // 3, the index of prog; without the "--" it would be 2.
            const int first = i + 1 < argc && std::strcmp(argv[i + 1], "--") == 0 ? i + 2 : i + 1;
            if (first >= argc) {
                std::fprintf(stderr, "report_check: --run wants the command to start\n");
                return usage(stderr);
            }
            // Catches only a capture named before --run, since whatever follows the command's name
            // is the command's own argument.
            if (capture_path != nullptr) {
                std::fprintf(stderr, "report_check: --run reads the command's output, not %s\n", capture_path);
                return usage(stderr);
            }
            // The command takes the rest of the line, so this tool's own options must come before
            // --run, and the loop must stop here or it would read the command's options as its
            // own.
            command = argv + first;  // argv[argc] is the null that ends it
            break;
        } else if (!has_value && (std::strcmp(argv[i], "--reference") == 0 || std::strcmp(argv[i], "--timeout") == 0 ||
                                  std::strcmp(argv[i], "--baud") == 0 || std::strcmp(argv[i], "--samples") == 0 ||
                                  std::strcmp(argv[i], "--table") == 0 || std::strcmp(argv[i], "--allow-stderr") == 0)) {
            // This branch has to come before the one for unknown options, which would otherwise
            // call a known option without its value unknown.
            std::fprintf(stderr, "report_check: %s wants a value\n", argv[i]);
            return usage(stderr);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" has no second character, so it is not refused here and becomes the
            // capture path, standard input.
            std::fprintf(stderr, "report_check: unknown option %s\n", argv[i]);
            return usage(stderr);
        } else if (capture_path == nullptr) {
            capture_path = argv[i];
        } else {
            // A second capture path: one call checks one capture.
            return usage(stderr);
        }
    }
    // A status of 0 or more ends the program with it; a negative one means go on. The choice is
    // handed over to be completed from --samples, so it must not be used for comparing before this
    // call.
    if (const int status = prepare_expected(samples_path, reference_path, print_expected, choice); status >= 0) {
        return status;
    }
    // Tested before the check for a missing capture, because --print is the one mode that needs
    // neither a capture nor a command.
    if (print_expected && (capture_path != nullptr || command != nullptr)) {
        std::fprintf(stderr, "report_check: --print writes the expected report and checks no capture\n");
        return usage(stderr);
    }
    if (print_expected) {
        return print_expected_report(choice);
    }
    if (capture_path == nullptr && command == nullptr) {
        return usage(stderr);
    }
    if (command == nullptr && !options.allowed_stderr.empty()) {
        std::fprintf(stderr, "report_check: --allow-stderr applies to --run only\n");
        return usage(stderr);
    }
    // A speed below 1 was refused above, so a value other than 0 here means that --baud was given.
    if (command != nullptr && options.baud != 0) {
        std::fprintf(stderr, "report_check: --baud applies to a device, not to --run\n");
        return usage(stderr);
    }

    // Lives until main returns, because judge gets a pointer to the report inside it.
    ReadResult reference;
    if (reference_path != nullptr) {
        std::FILE* in = open_input(reference_path);
        if (in == nullptr) {
            std::fprintf(stderr, "%s: cannot open: %s\n", reference_path, std::strerror(errno));
            return status_not_a_report;
        }
        reference = read_report(in);
        if (in != stdin) {
            std::fclose(in);
        }
        const Report& r = reference.report;
        // A reference is held to a stricter rule than a capture: one layout problem or a missing
        // end is enough to refuse it, since each of its lines serves as the expected text.
        if (reference.read_error || reference.too_long_line > 0 || !r.banner_found || !r.complete ||
            r.problem_count > 0) {
            std::fprintf(stderr, "%s: not a complete, well-formed report, so it cannot serve as reference\n",
                         reference_path);
            for (const Problem& p : r.problems) {
                std::fprintf(stderr, "%s:%ld: %s\n", reference_path, p.line_number, p.message.c_str());
            }
            return status_not_a_report;
        }
    }

    std::string name;
    if (command != nullptr) {
        // Joins the words with single blanks for use in messages only, so "prog" and "-x" give
        // "prog -x". Quoting is not restored, and the command itself is started from the word
        // list, not from this string.
        for (char** word = command; *word != nullptr; word++) {
            name += (word == command ? "" : " ") + std::string(*word);
        }
    } else {
        name = std::strcmp(capture_path, "-") == 0 ? "<stdin>" : capture_path;
    }
    ReadResult capture;
    std::string error;
    // Both readers fill capture on success and error on failure, so the code below need not know
    // where the report came from.
    const bool read = command != nullptr ? run_and_read(command, options, capture, error)
                                         : read_capture(capture_path, options, capture, error);
    if (!read) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return status_not_a_report;
    }
    // A read stopped by a signal can still return true with part of a report. Without this test
    // that part would be judged and called different, although the user broke it off.
    if (interrupting_signal() != 0) {
        std::fprintf(stderr, "%s: interrupted by signal %d before the report was complete%s\n", name.c_str(),
                     interrupting_signal(), command != nullptr ? "; the command was ended" : "");
        return status_not_a_report;
    }
    // A null reference makes judge compare with a computed report, picked by means of choice.
    return judge(name.c_str(), capture, reference_path != nullptr ? &reference.report : nullptr, stdout, stderr,
                 choice);
}
