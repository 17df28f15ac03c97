#include "null_stdout.h"

#include <cstdlib>
#include <sys/types.h>

namespace {

unsigned long long discarded = 0;

ssize_t discard(void*, const char*, size_t size)
{
    discarded += size;
    return static_cast<ssize_t>(size);
}

}  // namespace

NullStdout::NullStdout() : saved_(stdout)
{
    cookie_io_functions_t functions{};
    functions.write = discard;
    null_ = fopencookie(nullptr, "w", functions);
    if (null_ == nullptr) {
        std::perror("fopencookie");
        std::abort();
    }
    // A pipe's default buffer size, so that the stream hands on its bytes in
    // the same pieces as the analysers' real output does.
    std::setvbuf(null_, nullptr, _IOFBF, 4096);
    discarded = 0;
    stdout = null_;
}

NullStdout::~NullStdout()
{
    stdout = saved_;
    std::fclose(null_);
}

unsigned long long NullStdout::bytes_written()
{
    std::fflush(null_);
    return discarded;
}
