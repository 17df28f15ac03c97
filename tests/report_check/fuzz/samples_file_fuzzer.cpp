// libFuzzer target: any bytes as a samples file, read as it stands and with
// the second column of a table chosen. The reader must never crash or trip
// a sanitizer; what it accepts it must accept again, with the same samples,
// when they are written out one a line; what it refuses gets one message
// naming the file.
#include "expected/samples_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check_one(std::string_view text, const SamplesColumn& column)
{
    const SamplesFile file = read_samples_text(text, "f", column);
    if (!file.ok) {
        if (file.message.rfind("f: ", 0) != 0 || file.message.find('\n') != std::string::npos) {
            std::abort();
        }
        return;
    }
    std::string written;
    for (const std::int16_t sample : file.samples) {
        written += std::to_string(sample) + "\n";
    }
    const SamplesFile again = read_samples_text(written, "f");
    if (!again.ok || again.samples != file.samples) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_one(text, {});
    SamplesColumn second;
    second.chosen = "2";
    check_one(text, second);
    return 0;
}
