/*
 * Runs an in-place radix-2 transform over bit-reversed input, in passes that join blocks of 1, 2,
 * 4 and so on into blocks twice as long. plain_fft works out each twiddle as it goes, while
 * fill_twiddle_table stores the same values for butterflies_only, so the table must be filled
 * before that call.
 */
#include "plain_fft.h"

#include <cmath>

// n must equal 2^m: m alone sets the number of passes, and one pass too many would reach past x[n
// - 1].
void plain_fft(std::int32_t n, std::int32_t m, float* x, float* y)
{
    std::int32_t n2 = 1;
    for (std::int32_t i = 0; i < m; i++) {
        const std::int32_t n1 = n2;
        n2 = n2 * 2;
        const float e = static_cast<float>(-6.283185307179586 / n2);
        float a = 0.0F;
        for (std::int32_t j = 0; j < n1; j++) {
            const float c = static_cast<float>(std::cos(static_cast<double>(a)));
            const float s = static_cast<float>(std::sin(static_cast<double>(a)));
            // The angle is a running float sum, so its rounding error carries on; j * e could give
            // different low bits.
            a = a + e;
            // With n1 = 4 and j = 1, k takes 1, 9, 17 and so on, paired with 5, 13, 21.
            for (std::int32_t k = j; k < n; k += n2) {
                const float top_r = x[k];
                const float top_i = y[k];
                const float bottom_r = x[k + n1];
                const float bottom_i = y[k + n1];
                const float t1 = bottom_r * c - bottom_i * s;
                const float t2 = bottom_r * s + bottom_i * c;
                x[k + n1] = top_r - t1;
                y[k + n1] = top_i - t2;
                x[k] = top_r + t1;
                y[k] = top_i + t2;
            }
        }
    }
}

// Twiddle of pass i and index j at entry 2^i - 1 + j, 127 entries for n = 128.
void fill_twiddle_table(TwiddleTable& table)
{
    std::int32_t n2 = 1;
    for (std::int32_t i = 0; i < 7; i++) {
        const std::int32_t n1 = n2;
        n2 = n2 * 2;
        const float e = static_cast<float>(-6.283185307179586 / n2);
        float a = 0.0F;
        for (std::int32_t j = 0; j < n1; j++) {
            // Earlier passes fill 1 + 2 + ... + n1/2 = n1 - 1 entries, so n1 = 4 starts at entry
            // 3.
            table.c[n1 - 1 + j] = static_cast<float>(std::cos(static_cast<double>(a)));
            table.s[n1 - 1 + j] = static_cast<float>(std::sin(static_cast<double>(a)));
            a = a + e;
        }
    }
}

void butterflies_only(const TwiddleTable& table, float* x, float* y)
{
    std::int32_t n2 = 1;
    for (std::int32_t i = 0; i < 7; i++) {
        const std::int32_t n1 = n2;
        n2 = n2 * 2;
        for (std::int32_t j = 0; j < n1; j++) {
            const float c = table.c[n1 - 1 + j];
            const float s = table.s[n1 - 1 + j];
            for (std::int32_t k = j; k < 128; k += n2) {
                // All four inputs are read first because the stores below overwrite them.
                const float top_r = x[k];
                const float top_i = y[k];
                const float bottom_r = x[k + n1];
                const float bottom_i = y[k + n1];
                const float t1 = bottom_r * c - bottom_i * s;
                const float t2 = bottom_r * s + bottom_i * c;
                x[k + n1] = top_r - t1;
                y[k + n1] = top_i - t2;
                x[k] = top_r + t1;
                y[k] = top_i + t2;
            }
        }
    }
}
