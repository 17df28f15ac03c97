// A board image that shows what the reset handler did before main: the
// last word of .data copied from the image to RAM, and the constructors of
// global objects run. The analysers need neither today (the last word of
// their .data is a C library's that they never read, and they have no
// constructors), so a start-up that missed them would pass every other test.
// The end-to-end case "startup" checks the two lines this prints, after
// checking with nm that last_data_word really is the last word of .data.
#include <cstdint>
#include <cstdio>

// Initialised, so its value is stored in the image and reaches RAM only by
// the copy. Its section's name sorts after every other .data section, and
// this image is linked with --sort-section=name, which puts it last.
__attribute__((section(".data.~last_word"), used)) volatile std::uint32_t last_data_word = 0xC0FFEE42u;

namespace {

volatile std::uint32_t constructor_input = 6;

// Its value is computed at run time from a volatile, so the compiler cannot
// initialise it statically: only its constructor, run from .init_array,
// sets it.
struct Constructed {
    std::uint32_t value;
    Constructed() : value(constructor_input * 7) {}
};

Constructed constructed;

}  // namespace

int main()
{
    std::printf("last word of .data: 0x%08lx\n", static_cast<unsigned long>(last_data_word));
    std::printf("constructed: %lu\n", static_cast<unsigned long>(constructed.value));
    std::fflush(stdout);
    return 0;
}
