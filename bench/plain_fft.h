// Reference points for the engine's transform, for the benchmark only.
#ifndef PLAIN_FFT_H
#define PLAIN_FFT_H

#include <cstdint>

// The same algorithm and the same rounding steps as fft(), written as plainly
// as possible with every operand in a local: the time that fft() may take if
// it does no work beyond its algorithm. Gives the same bits as fft().
void plain_fft(std::int32_t n, std::int32_t m, float* x, float* y);

// Only the twiddles of fft(): the 2^m - 1 cosine-and-sine pairs of the
// accumulated angle. Returns a sum so that nothing is optimised away.
float twiddles_only(std::int32_t m);

// Only the butterflies of fft(), with the twiddles taken from a table that
// fill_twiddle_table computed beforehand: what fft() would cost if the
// twiddles were free.
struct TwiddleTable {
    float c[128];
    float s[128];
};
void fill_twiddle_table(TwiddleTable& table);
void butterflies_only(const TwiddleTable& table, float* x, float* y);

#endif
