// A console that loses one write, made by hand for report_check's test on a
// semihosting board: linked with -Wl,--wrap of console_write, this passes
// every write on to the console but the one numbered dropped_write (from 1,
// one a line of the report), which it reports as written. report_check must
// find the report different and name the line that is missing.
#include <cstddef>

#ifndef DROPPED_WRITE
#error "DROPPED_WRITE: the number of the write to lose"
#endif

// console_write's name as the linker knows it, on a core whose std::size_t
// is an unsigned int (every board's: 32-bit Arm and RISC-V).
template <typename T>
constexpr bool is_unsigned_int = false;
template <>
constexpr bool is_unsigned_int<unsigned int> = true;
static_assert(is_unsigned_int<std::size_t>, "console_write's mangled name needs another size_t");
extern "C" bool __real__Z13console_writePKcj(const char* text, std::size_t length);

extern "C" bool __wrap__Z13console_writePKcj(const char* text, std::size_t length)
{
    static unsigned writes = 0;
    if (++writes == DROPPED_WRITE) {
        return true;
    }
    return __real__Z13console_writePKcj(text, length);
}
