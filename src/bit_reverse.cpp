#include "fft.h"

// Doubling construction: the second half of every block is the first half
// plus the next lower bit weight, so each entry costs one addition.
void bit_reverse(std::uint16_t* p)
{
    std::int16_t n = 64;
    p[0] = 0;
    for (std::int16_t i = 1; i < 128; i = static_cast<std::int16_t>(i * 2)) {
        for (std::int16_t j = 0; j < i; j++) {
            p[i + j] = static_cast<std::uint16_t>(p[j] + n);
        }
        n = static_cast<std::int16_t>(n / 2);
    }
}

void re_order_sample(const std::int16_t* xr, const std::int16_t* xi, float* rr, float* ri)
{
    for (std::int32_t i = 0; i <= 127; i++) {
        const std::int32_t k = indice[i];
        rr[k] = static_cast<float>(xr[i]);
        ri[k] = static_cast<float>(xi[i]);
    }
}
