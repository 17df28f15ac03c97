// report_check: finds the analyser's report in a captured console log,
// checks its layout and compares it with the report this project computes
// (or with a given one), and says where and how it differs.
#include "check.h"
#include "report_parser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int usage(std::FILE* to)
{
    std::fprintf(to, "usage: report_check [--reference FILE] CAPTURE\n"
                     "  CAPTURE  a captured console log holding the report, or - for standard input\n"
                     "  --reference FILE  compare with the report in FILE instead of the computed one\n"
                     "exit status: 0 identical, 1 readable but different, 2 not a report or unreadable\n");
    return to == stdout ? 0 : status_not_a_report;
}

// Opens a path, or standard input for "-".
std::FILE* open_input(const char* path) { return std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb"); }

} // namespace

int main(int argc, char** argv)
{
    const char* reference_path = nullptr;
    const char* capture_path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return usage(stdout);
        }
        if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) {
            reference_path = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "report_check: unknown option %s\n", argv[i]);
            return usage(stderr);
        } else if (capture_path == nullptr) {
            capture_path = argv[i];
        } else {
            return usage(stderr);
        }
    }
    if (capture_path == nullptr) {
        return usage(stderr);
    }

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

    std::FILE* in = open_input(capture_path);
    if (in == nullptr) {
        std::fprintf(stderr, "%s: cannot open: %s\n", capture_path, std::strerror(errno));
        return status_not_a_report;
    }
    const ReadResult capture = read_report(in);
    if (in != stdin) {
        std::fclose(in);
    }
    const char* name = std::strcmp(capture_path, "-") == 0 ? "<stdin>" : capture_path;
    return judge(name, capture, reference_path != nullptr ? &reference.report : nullptr, stdout, stderr);
}
