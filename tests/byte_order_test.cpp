// A cross build's unit tests run on the emulated CPU: that CPU stores
// integers and floats in the byte order its toolchain file names
// (ANALYSER_TARGET_BIG_ENDIAN, from cross_elf), so a big-endian configuration
// really does compute and print the report big-endian.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

template <typename T>
std::array<unsigned char, sizeof(T)> bytes_in_memory(T value) {
    std::array<unsigned char, sizeof(T)> bytes{};
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Most significant byte first; reversed for a little-endian CPU.
template <std::size_t N>
std::array<unsigned char, N> in_target_order(std::array<unsigned char, N> bytes) {
    if (!ANALYSER_TARGET_BIG_ENDIAN) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return bytes;
}

}  // namespace

TEST(ByteOrder, IntegersAndFloatsAreStoredInTheConfiguredOrder) {
    using Bytes = std::array<unsigned char, 4>;
    EXPECT_EQ(bytes_in_memory(std::uint32_t{0x01020304}), in_target_order(Bytes{0x01, 0x02, 0x03, 0x04}));
    // 1.0f is 0x3F800000 and -0.15625f is 0xBE200000 in IEEE single precision.
    EXPECT_EQ(bytes_in_memory(1.0f), in_target_order(Bytes{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(bytes_in_memory(-0.15625f), in_target_order(Bytes{0xBE, 0x20, 0x00, 0x00}));
}
