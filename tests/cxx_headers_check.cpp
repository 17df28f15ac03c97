// Compiled, never run, by the builds that use the project's own C++ headers
// (boards/c++/, for a compiler without a C++ library): each overload the
// sources may call resolves as it does with libstdc++, or the build fails.
// The programs call cos, sin and sqrt of a double only; a float argument
// must still mean cosf, sinf and sqrtf, not a silent promotion to double.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

template <typename T, typename U>
struct same {
    static constexpr bool value = false;
};

template <typename T>
struct same<T, T> {
    static constexpr bool value = true;
};

static_assert(same<decltype(std::cos(1.0f)), float>::value, "std::cos(float) is not cosf");
static_assert(same<decltype(std::sin(1.0f)), float>::value, "std::sin(float) is not sinf");
static_assert(same<decltype(std::sqrt(1.0f)), float>::value, "std::sqrt(float) is not sqrtf");
static_assert(same<decltype(std::cos(1.0)), double>::value, "std::cos(double) is not cos");
static_assert(same<decltype(std::sin(1.0)), double>::value, "std::sin(double) is not sin");
static_assert(same<decltype(std::sqrt(1.0)), double>::value, "std::sqrt(double) is not sqrt");

static_assert(sizeof(std::int16_t) == 2 && sizeof(std::uint16_t) == 2 && sizeof(std::uint8_t) == 1,
              "fixed-width types of the wrong size");
static_assert(sizeof(std::uint32_t) == 4 && sizeof(std::int32_t) == 4, "fixed-width types of the wrong size");
static_assert(same<std::size_t, decltype(sizeof(int))>::value, "std::size_t is not sizeof's type");
static_assert(EIO != 0 && EBADF != 0 && ENOMEM != 0 && ESPIPE != 0 && EINVAL != 0, "errno constants missing");

// The stdio names the sources call, each in std with the C library's type
// (the pointer converts only from a function of that type).
constexpr bool declared(int (*)(const char*, ...))
{
    return true;
}

constexpr bool declared(int (*)(const char*))
{
    return true;
}

constexpr bool declared(int (*)(std::FILE*))
{
    return true;
}

static_assert(declared(&std::printf), "no std::printf");
static_assert(declared(&std::puts), "no std::puts");
static_assert(declared(&std::fflush), "no std::fflush");

}  // namespace
