#include "expected/expected_report.h"

#include "Signaux.h"
#include "analysis.h"
#include "capture/report_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace {

#ifdef _WIN32
// Not tmpfile: Microsoft's C library creates its file in the root of the
// current drive, where a user without administrator rights may not write,
// and Wine's now and then fails when several processes ask for one at the
// same moment. GetTempFileName creates the file, under a name that no other
// file in the user's temporary folder has; it is opened by this process
// alone and deleted when closed.
std::FILE* temporary_file()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"rc", 0, path) == 0) {
        return nullptr;
    }
    const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "w+b");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
}
#else
std::FILE* temporary_file() { return std::tmpfile(); }
#endif

// run_analysis writes to standard output; point file descriptor 1 at a
// temporary file for the call, so that the analysers themselves need no
// other way of printing.
std::string run_into_text(void (*run)())
{
    std::FILE* file = temporary_file();
    if (file == nullptr) {
        return {};
    }
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(fileno(file), STDOUT_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        std::fclose(file);
        return {};
    }
    run();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    std::rewind(file);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, got);
    }
    std::fclose(file);
    return text;
}

// The user's samples, read by the run by name like the four tables.
std::int16_t given_table[128];

} // namespace

const std::int16_t* table_samples(int table)
{
    static const std::array<const std::int16_t*, given_samples> tables = {signal_1, signal_2, signal_3, signal_4,
                                                                          given_table};
    return tables[static_cast<std::size_t>(table - 1)];
}

namespace {

struct Computed {
    std::string text;
    ComputedValues values;
};

// Each report computed once per set of samples and process, and parsed once.
// Held in a function's static, so that it exists whenever it is first used,
// during another file's static initialisation too.
struct Cache {
    std::array<Computed, given_samples> runs;
    std::array<bool, given_samples> done{};
    std::array<Report, given_samples> reports;
    std::array<bool, given_samples> parsed{};
};

Cache& cache()
{
    static Cache held;
    return held;
}

const Computed& computed(int table)
{
    Cache& reports = cache();
    const auto at = static_cast<std::size_t>(table - 1);
    if (!reports.done[at]) {
        static const std::array<void (*)(), given_samples> run_of = {run_analysis<signal_1>, run_analysis<signal_2>,
                                                                     run_analysis<signal_3>, run_analysis<signal_4>,
                                                                     run_analysis<given_table>};
        Computed& run = reports.runs[at];
        run.text = run_into_text(run_of[at]);
        // The run leaves its results in the working storage until the next one.
        for (std::size_t n = 0; n < listing_length; n++) {
            run.values.value[spectrum_listing][n] = {result_r[n], result_i[n]};
            run.values.value[amplitude_listing][n] = {amplitude_f[n], 0.0F};
        }
        reports.done[at] = true;
    }
    return reports.runs[at];
}

} // namespace

void use_given_samples(const std::array<std::int16_t, 128>& samples)
{
    std::copy(samples.begin(), samples.end(), given_table);
    const auto at = static_cast<std::size_t>(given_samples - 1);
    cache().done[at] = false;
    cache().parsed[at] = false;
}

const std::string& computed_report_text(int table) { return computed(table).text; }

const ComputedValues& computed_values(int table) { return computed(table).values; }

const Report& computed_report(int table)
{
    Cache& reports = cache();
    const auto at = static_cast<std::size_t>(table - 1);
    if (!reports.parsed[at]) {
        reports.reports[at] = parse_report_text(computed_report_text(table));
        reports.parsed[at] = true;
    }
    return reports.reports[at];
}

TableMatch identify_table(const Report& report)
{
    TableMatch best;
    for (int table = 1; table <= table_count; table++) {
        const std::int16_t* entries = table_samples(table);
        int matching = 0;
        int readable = 0;
        for (int n = 0; n < listing_length; n++) {
            const ReportLine& line = report.listings[samples_listing][static_cast<std::size_t>(n)];
            matching += line.well_formed && line.value[0] == entries[n] ? 1 : 0;
            readable += line.well_formed ? 1 : 0;
        }
        if (matching > best.matching) {
            best = {table, matching, readable};
        }
    }
    return best;
}
