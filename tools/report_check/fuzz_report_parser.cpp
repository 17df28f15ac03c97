// libFuzzer target: any bytes as a capture, through the whole check, against
// the computed report of the identified table and against signal_2's report
// as a given reference. Must never crash, leak or trip a sanitizer.
#include "capture/report_reader.h"
#include "expected/expected_report.h"
#include "judge/judge.h"
#include "render/text.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    const ReadResult capture = read_report(reinterpret_cast<const char*>(data), size);
    write_text(judge("fuzz", capture, nullptr), sink, sink);
    write_text(judge("fuzz", capture, &computed_report(2)), sink, sink);
    return 0;
}
