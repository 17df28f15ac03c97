/*
 * Turns the arguments into Options, or into an exit status when the program should stop there. One
 * table of OptionRule rows drives both the parsing and the --help text: read_command_line() looks
 * each option up, then either its `take` stores and checks the value or its `form` is queued with
 * the file to write. --run ends the loop, since the rest of the line belongs to its command. What
 * depends on several options together is checked after the loop, by prepare_expected() and
 * check_together(). Throughout, a status of 0 or more means stop with it, and -1 means go on.
 */
#include "command_line.h"

#include "capture/line_cleaner.h"
#include "live/tcp_address.h"
#include "render/html.h"
#include "render/json.h"
#include "render/junit.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes a number only if it is the whole text: "12s", "", "-1", "inf" and "nan" are refused, "1e3"
// is taken. `*value` is written even when the answer is false, so callers must look at the result
// first.
bool parse_number(const char* text, double* value)
{
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise make a good number fail.
    errno = 0;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(*value) && *value >= 0;
}

// "%g" drops trailing zeros, so a limit of 15.0 reads "15" in the help, and its output stays well
// within the buffer.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A row has either `take` or `form`; --run has neither, as it is read before the table is
// consulted. `wants` may be null only where `take` cannot return false, because the message for a
// refused value prints it. The `take` lambdas capture nothing, which lets them convert to plain
// function pointers.
struct OptionRule {
    const char* name;
    const char* value;  // what it takes, as --help calls it; null: nothing
    std::string help;   // its lines in --help, the first after its name
    const char* wants;  // what its value must be, for the message when it is not
    bool (*take)(Options& options, const char* value);  // false: the value is not what it wants
    VerdictWriter form = nullptr;  // a form of the verdict, written to the file named
    std::size_t capture_bytes_shown = 0;  // of the capture's bytes, how many that form shows
};

// How each capture's lines are read, stored or live.
std::vector<OptionRule> capture_rules()
{
    return {
        {"--strip", "REGEX",
         "remove what REGEX (an ECMAScript regular expression) matches\n"
         "at the start of each line, its escape sequences removed first, before the\n"
         "line is read: a prefix of your own that the checker does not learn from\n"
         "the banner's line (words that change from line to line, say); the verdict\n"
         "says from how many lines it removed something",
         "an ECMAScript regular expression",
         [](Options& o, const char* value) {
             // The value is stored before it is checked, here and in other rows; that does no harm
             // because a refusal makes read_command_line() return a failing status.
             o.live.strip = value;
             return *value != '\0' && is_strip_pattern(o.live.strip);
         }},
    };
}

// The command of --run, and where its console is read.
std::vector<OptionRule> command_rules()
{
    // The --run row is here for its help text; take_command() does the reading.
    return {
        {"--run", "COMMAND",
         "start COMMAND (an analyser, a cross build under qemu-aarch64, a\n"
         "board image under qemu-system-arm), read its standard output live, then\n"
#ifdef _WIN32
         "end it and all it started (they are all in one job object, ended at once),\n"
#else
         "end it and all it started, wherever it went (SIGTERM, SIGKILL after " + number(end_grace) + " s),\n"
#endif
         "and wait for each; its output is read while any process holds it open;\n"
         "the verdict adds how long the report took, whether the command ended\n"
         "by itself (before its report was done, or within " + number(watch_after_report) + " s after it), and\n"
         "what it wrote to standard error",
         nullptr, nullptr},
        {"--console", "tcp:HOST:PORT",
         "with --run, given before it: read the command's\n"
         "console from this address instead of its standard output (an emulator's\n"
         "-serial tcp:127.0.0.1:4321,server=on,wait=on, a probe's server): connected\n"
         "to once the command listens (tried again until the time limit), then read\n"
         "as tcp:HOST:PORT is; the command's standard output is read and dropped,\n"
         "its standard error judged as without --console",
         "tcp:HOST:PORT, PORT 1 to 65535",
         [](Options& o, const char* value) {
             // The parsed address and the error text are dropped: this is only a check, and the
             // option keeps the text as given.
             TcpAddress address;
             std::string error;
             o.live.console = value;
             return is_tcp_address(value) && parse_tcp_address(value, address, error);
         }},
        {"--allow-stderr", "LINE",
         "with --run, a line the command may write on standard error\n"
         "(an emulator's own notice) without making the result different; the verdict\n"
         "says it was seen; repeatable. Without it, the verdict on an identical report\n"
         "offers the option to copy for each line the command wrote there",
         nullptr,
         [](Options& o, const char* value) {
             // Each use adds a line, whereas a repeated option that stores a single value replaces
             // the earlier one.
             o.live.allowed_stderr.emplace_back(value);
             return true;
         }},
    };
}

// How long a live read may take, and how a serial line is set for it.
std::vector<OptionRule> live_read_rules()
{
    return {
        {"--timeout", "SECONDS",
         "time limit of a live read, from its start (default " + number(default_time_limit) + ";\n"
         "0: none); regular files have none",
         "seconds, 0 to 1000000",
         [](Options& o, const char* value) {
             // The upper limit is tested after parse_number() has succeeded, so the comparison is
             // with a finite number; 0 passes, as the help promises.
             return parse_number(value, &o.live.time_limit) && o.live.time_limit <= 1e6;
         }},
        {"--quiet-after", "SECONDS",
         "end a live read whose banner has come once no byte\n"
         "has come for SECONDS (default " + number(default_quiet_after) + "; 0: never), the report then judged\n"
         "as cut short; --timeout still bounds the whole read",
         "seconds, 0 to 1000000",
         [](Options& o, const char* value) {
             return parse_number(value, &o.live.quiet_after) && o.live.quiet_after <= 1e6;
         }},
        {"--baud", "RATE",
         "the speed of a terminal or serial device (e.g. 115200); the line is\n"
         "always set to raw mode, 8 data bits, no parity, one stop bit while it is\n"
         "read, and given back its settings afterwards",
         "a line speed such as 115200",
         [](Options& o, const char* value) {
             double rate = 0;
             // The rate must be whole and from 1 to 1e8, so that the cast to long is exact:
             // "115200" passes, "9600.5" and "0" do not.
             const bool ok = parse_number(value, &rate) && rate >= 1 && rate == std::floor(rate) && rate <= 1e8;
             // 0 stands for no rate given, which check_together() relies on; no accepted rate can
             // be 0.
             o.live.baud = ok ? static_cast<long>(rate) : 0;
             return ok;
         }},
    };
}

// What the capture is compared with.
std::vector<OptionRule> expected_rules()
{
    return {
        {"--reference", "FILE", "compare with the report in FILE instead of the computed one", nullptr,
         [](Options& o, const char* value) {
             o.reference_path = value;
             return true;
         }},
        {"--samples", "FILE",
         "compare with the report computed for the 128 samples in FILE, and\n"
         "the capture's sample listing with them: integers (decimal, or hexadecimal\n"
         "as 0x07FB; C suffixes such as 2048u allowed) separated by spaces, commas,\n"
         "semicolons or line ends, '#', '//' and '/* */' comments; a C source with\n"
         "one { ... } initialiser; a list in square brackets, [2043, 2152, ...]; a\n"
         "JSON object's list, {\"samples\": [...]}; or one column of a table (rows\n"
         "of comma-, semicolon- or tab-separated fields, with or without a header\n"
         "row of names, after lines of an instrument's settings when a column is\n"
         "chosen; '2,048' is a decimal comma). Without --samples or --table, a\n"
         "capture whose samples are not one of the four tables is compared with the\n"
         "report computed for the samples it lists",
         nullptr,
         [](Options& o, const char* value) {
             o.samples_path = value;
             return true;
         }},
        {"--column", "N|NAME",
         "with --samples: the column of the table that holds the samples,\n"
         "by its number from 1 or by its whole name in the header row (\"Time [s]\"),\n"
         "or the key of a JSON object's list",
         "a column's number from 1 or its name",
         [](Options& o, const char* value) {
             o.column = value;
             // An empty name is refused here, before any table is looked at.
             return *value != '\0';
         }},
        {"--table", "NAME", "compare with the report of signal_1, signal_2, signal_3 or signal_4",
         "signal_1, signal_2, signal_3 or signal_4",
         [](Options& o, const char* value) {
             o.choice.table = table_by_name(value);
             // table_by_name() answers 0 for a name it does not know, so 0 is never accepted as a
             // choice.
             return o.choice.table != 0;
         }},
    };
}

// The verdict in other forms, each written to a file.
std::vector<OptionRule> form_rules()
{
    // These rows leave `take` null and name a writer instead. Their value is the file's path,
    // which read_command_line() queues in options.files; only the HTML row also sets how many of
    // the capture's bytes it shows.
    return {
        {"--json", "FILE",
         "also write the verdict to FILE as JSON (- for standard output, the text\n"
         "then going to standard error): one object, \"format\": \"report_check\n"
         "verdict\", \"version\": 2, or an array of them for several captures;\n"
         "report_check/render/verdict.schema.json in the sources describes it",
         nullptr, nullptr, write_json},
        {"--junit", "FILE",
         "also write the verdict to FILE as JUnit XML (- for standard output),\n"
         "for a CI server: one test suite per capture, one test case per check\n"
         "(layout, each listing, the TDH line, a live read's time limit, a\n"
         "command's run and standard error, what came after the report); a\n"
         "failing check names the differing lines with both values. The exit\n"
         "status stays the verdict's",
         nullptr, nullptr, write_junit},
        {"--html", "FILE",
         "also write the verdict as one HTML page to FILE (- for standard output,\n"
         "the text then going to standard error), for a person at a browser:\n"
         "the differing lines side by side with their characters marked, and the\n"
         "amplitude spectrum, and every byte of the capture as text (its first MiB;\n"
         "bytes that are no text in spans with their length);\n"
         "it needs no other file and loads nothing",
         nullptr, nullptr, write_html, html_capture_bytes},
    };
}

// Every option, in the order --help lists them. --help itself and --run,
// which takes the rest of the command line, are read before this table.
const std::vector<OptionRule>& option_rules()
{
    // Built once, on the first call, and constant from then on, so the pointers that rule_named()
    // gives out stay valid. The groups are joined in the order written here, which is the order of
    // the help.
    static const std::vector<OptionRule> rules = [] {
        std::vector<OptionRule> all = capture_rules();
        for (std::vector<OptionRule> group : {command_rules(), live_read_rules(), expected_rules(), form_rules()}) {
            all.insert(all.end(), group.begin(), group.end());
        }
        // The one row without a value: its `take` is called with null and must not read it.
        all.push_back({"--print", nullptr,
                       "with --samples or --table: write the expected report (525 lines) to\n"
                       "standard output instead of checking a capture",
                       nullptr, [](Options& o, const char*) {
                           o.print_expected = true;
                           return true;
                       }});
        return all;
    }();
    return rules;
}

// Put before every line of an option's help but the first, which follows the option's name.
constexpr const char* indent = "           ";

// Prints the help and returns the status to leave with: 0 when it was asked for, on standard
// output, and status_not_a_report when it follows a mistake, on standard error. Callers can
// therefore return its result directly.
int usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: report_check [OPTION...] CAPTURE...\n"
                 "       report_check [OPTION...] --run [--] COMMAND [ARGUMENT...]\n"
                 "  CAPTURE  where the report is, or - for standard input; several are judged\n"
                 "           in turn, and a last line counts their results:\n"
                 "           a regular file (a captured console log) is read to its end, and a banner\n"
                 "           seen again there starts the report anew (after a complete report, it is\n"
                 "           named and its report checked too); terminal escape sequences, and a\n"
                 "           prefix of the banner line's shape before every line (a timestamp), are\n"
                 "           removed first; lines broken at one display column (a terminal\n"
                 "           window's copy, a log that wraps) are joined back to compare their\n"
                 "           numbers, and the verdict says so;\n"
                 "           anything else (a pipe, a FIFO, a terminal, a pseudo-terminal, a serial\n"
                 "           device) is read live: up to the end of its first complete report, the\n"
                 "           TDH line, then the verdict comes at once;\n"
                 "           tcp:HOST:PORT (tcp:[::1]:PORT) is a console served on a TCP socket (QEMU's\n"
                 "           -serial tcp:..., ser2net, a probe's server): connected to, read live as a\n"
                 "           device is, then the connection closed; telnet negotiation (ser2net's\n"
                 "           telnet mode) is taken out of it and counted in the verdict;\n"
#ifdef _WIN32
                 "           a COM port by its name (COM3, com3, \\\\.\\COM12; the Device Manager's\n"
                 "           \"Ports (COM & LPT)\" lists them) is read live, with no flow control;\n"
                 "           close the terminal program that has it open first;\n"
#endif
                 "           UTF-16 (Windows PowerShell's '>') and a UTF-8 byte-order mark are\n"
                 "           decoded first\n");
    for (const OptionRule& rule : option_rules()) {
        std::string help = rule.help;
        // Inserting after the line feed leaves `at` valid, and the indent holds no line feed
        // itself, so the search from at + 1 meets each original line end once.
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
            help.insert(at + 1, indent);
        }
        // Null must not reach %s, so a row without a value prints empty strings for the space and
        // the value.
        std::fprintf(to, "  %s%s%s  %s\n", rule.name, rule.value != nullptr ? " " : "",
                     rule.value != nullptr ? rule.value : "", help.c_str());
    }
    std::fprintf(to, "exit status: 0 identical, 1 readable but different (a live report cut short at the\n"
                     "time limit included), 2 not a report or unreadable (nothing readable within the\n"
                     "time limit included); of several captures, the worst of theirs\n");
    return to == stdout ? 0 : status_not_a_report;
}

// The name must match in full: "--js" is unknown, and so is "--json=out", since a value is a
// separate argument.
const OptionRule* rule_named(const char* name)
{
    for (const OptionRule& rule : option_rules()) {
        if (std::strcmp(rule.name, name) == 0) {
            return &rule;
        }
    }
    return nullptr;
}

// --run takes the rest of the command line: the command and its arguments.
int take_command(int argc, char** argv, int at, Options& options)
{
    // One "--" straight after --run is skipped, any later one stays with the command. For
    // `report_check --run -- prog x`, argc is 5 and `at` is 1, so `first` is 3, the index of prog.
    const int first = at + 1 < argc && std::strcmp(argv[at + 1], "--") == 0 ? at + 2 : at + 1;
    // Covers --run as the last argument and --run followed by nothing but "--".
    if (first >= argc) {
        std::fprintf(stderr, "report_check: --run wants the command to start\n");
        return usage(stderr);
    }
    // Captures can only have come before --run, as everything after it is the command's, even
    // words that look like options of this program.
    if (!options.captures.empty()) {
        std::fprintf(stderr, "report_check: --run reads the command's output, not %s\n", options.captures[0]);
        return usage(stderr);
    }
    // The command points into argv rather than being copied, so argv has to outlive the options.
    options.command = argv + first;  // argv[argc] is the null that ends it
    return -1;
}

// What the options say together, once each is read.
int check_together(const Options& options)
{
    if (options.print_expected && (!options.captures.empty() || options.command != nullptr)) {
        std::fprintf(stderr, "report_check: --print writes the expected report and checks no capture\n");
        return usage(stderr);
    }
    if (options.print_expected && !options.files.empty()) {
        std::fprintf(stderr, "report_check: --print writes the expected report, not %s\n", options.files[0].option);
        return usage(stderr);
    }
    if (options.print_expected) {
        return -1;
    }
    // Two forms sent to "-" would be mixed into one stream that no reader of either could parse,
    // so at most one may go there.
    int on_stdout = 0;
    for (const VerdictFile& file : options.files) {
        on_stdout += std::strcmp(file.path, "-") == 0 ? 1 : 0;
    }
    if (on_stdout > 1) {
        std::fprintf(stderr, "report_check: only one form of the verdict can go to standard output\n");
        return usage(stderr);
    }
    // With neither a capture nor a command there is nothing to judge; the usage text itself serves
    // as the message.
    if (options.captures.empty() && options.command == nullptr) {
        return usage(stderr);
    }
    if (options.command == nullptr && !options.live.allowed_stderr.empty()) {
        std::fprintf(stderr, "report_check: --allow-stderr applies to --run only\n");
        return usage(stderr);
    }
    // The message repeats the given address as a capture, so the user can copy the corrected
    // command line.
    if (options.command == nullptr && options.live.console != nullptr) {
        std::fprintf(stderr, "report_check: --console applies to --run only; a console over TCP to read by "
                             "itself is a capture: report_check %s\n", options.live.console);
        return usage(stderr);
    }
    // A rate other than 0 means that --baud was given, since its row accepts nothing below 1.
    if (options.command != nullptr && options.live.baud != 0) {
        std::fprintf(stderr, "report_check: --baud applies to a device, not to --run\n");
        return usage(stderr);
    }
    return -1;
}

} // namespace

// Returns -1 when the program should go on with `options`, otherwise the status to exit with;
// after a status of 0 or more the options may be only partly filled. Captures are kept as pointers
// into argv.
int read_command_line(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Acts where it stands: a mistake earlier on the line is reported first, and anything
        // after --help is not looked at.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return usage(stdout);
        }
        if (std::strcmp(arg, "--run") == 0) {
            if (const int status = take_command(argc, argv, i, options); status >= 0) {
                return status;
            }
            // Leaves the loop, not the function: the options read before --run still have to pass
            // the checks below.
            break;
        }
        // A lone "-" is a capture, standard input, and not an option.
        if (arg[0] != '-' || arg[1] == '\0') {
            options.captures.push_back(arg);
            continue;
        }
        const OptionRule* rule = rule_named(arg);
        if (rule == nullptr) {
            std::fprintf(stderr, "report_check: unknown option %s\n", arg);
            return usage(stderr);
        }
        // The next argument is taken as the value whatever it looks like, so `--json --html` names
        // a file "--html"; only the end of the line counts as a missing value.
        if (rule->value != nullptr && i + 1 >= argc) {
            std::fprintf(stderr, "report_check: %s wants a value\n", arg);
            return usage(stderr);
        }
        // Advancing `i` here keeps the value from being read again as a capture or an option.
        const char* value = rule->value != nullptr ? argv[++i] : nullptr;
        if (rule->take == nullptr && rule->form == nullptr) {
            continue;  // --run, read above
        }
        if (rule->form != nullptr) {
            // Each use adds an entry, so the same form can be written to several files.
            options.files.push_back({rule->name, rule->form, value, rule->capture_bytes_shown});
        } else if (!rule->take(options, value)) {
            std::fprintf(stderr, "report_check: %s wants %s: %s\n", arg, rule->wants, value);
            return usage(stderr);
        }
    }
    // Called once the loop is done because it needs several options at once: --column may stand
    // before --samples, for instance. A failure here is returned before check_together() looks at
    // the rest.
    if (const int status = prepare_expected(options.samples_path, options.column, options.reference_path,
                                            options.print_expected, options.choice);
        status >= 0) {
        return status;
    }
    return check_together(options);
}
