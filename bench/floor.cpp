// The floor of a whole run: a program linked like the analysers that writes
// the same report bytes in one go, with nothing to compute or format, and then
// idles the same way. The bytes are embedded at build time from the reference
// report (embed_bytes.cmake).
#include "platform.h"

#include <cstddef>
#include <cstdio>

extern const unsigned char report_bytes[];
extern const std::size_t report_size;

int main()
{
    prepare_output();
    std::fwrite(report_bytes, 1, report_size, stdout);
    std::fflush(stdout);
    idle_forever();
}
