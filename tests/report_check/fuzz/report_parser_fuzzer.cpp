// libFuzzer target: any bytes as a capture, through the whole check, against
// the computed report of the identified table and against signal_2's report
// as a given reference, and the verdict in every form. Must never crash,
// leak or trip a sanitizer.
#include "capture/report_reader.h"
#include "expected/expected_report.h"
#include "judge/judge.h"
#include "render/html.h"
#include "render/json.h"
#include "render/junit.h"
#include "render/text.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    const Reading capture = reading_of(read_report(reinterpret_cast<const char*>(data), size));
    const std::vector<Verdict> verdicts = {judge("fuzz", capture, nullptr), judge("fuzz", capture, &computed_report(2))};
    for (const Verdict& verdict : verdicts) {
        write_text(verdict, sink, sink);
    }
    // The other forms of the first alone: they quote the same text.
    write_json({verdicts[0]}, sink);
    write_junit({verdicts[0]}, sink);
    write_html({verdicts[0]}, sink);
    return 0;
}
