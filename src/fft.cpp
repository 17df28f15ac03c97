#include "fft.h"

#include <cmath>

// Every value below is single precision and every product, sum and difference
// is its own statement, stored in a float of its own, so that each is rounded
// to float by itself: a compiler that fuses only within one expression (the
// language's own rule for contraction) finds nothing to fuse. GCC fuses
// across statements too, so the build also passes -ffp-contract=off. Double
// precision is used only for the angle step and for cos/sin, each rounded
// back to float at once.
void fft(std::int32_t n, std::int32_t m, float* x, float* y)
{
    std::int32_t n2 = 1;
    for (std::int32_t i = 0; i < m; i++) {
        const std::int32_t n1 = n2;
        n2 = n2 + n2;
        const float e = static_cast<float>(-6.283185307179586 / static_cast<double>(n2));
        // The angle is accumulated by repeated float additions, not formed as
        // j * e: the drift this causes is part of the result the report prints.
        float a = 0.0F;
        for (std::int32_t j = 0; j < n1; j++) {
            const float c = static_cast<float>(std::cos(static_cast<double>(a)));
            const float s = static_cast<float>(std::sin(static_cast<double>(a)));
            a = a + e;
            for (std::int32_t k = j; k < n; k += n2) {
                // Both parts of the product are formed before either element
                // of the butterfly is overwritten. The top element is read
                // once: x and y never overlap, but the compiler cannot know
                // that and would read it again after each store.
                const float xc = x[k + n1] * c;
                const float ys = y[k + n1] * s;
                const float t1 = xc - ys;
                const float xs = x[k + n1] * s;
                const float yc = y[k + n1] * c;
                const float t2 = xs + yc;
                const float top_r = x[k];
                const float top_i = y[k];
                x[k + n1] = top_r - t1;
                y[k + n1] = top_i - t2;
                x[k] = top_r + t1;
                y[k] = top_i + t2;
            }
        }
    }
}
