// Reference points for the engine's transform, for the benchmark only.
#ifndef PLAIN_FFT_H
#define PLAIN_FFT_H

#include <cstdint>

// The same algorithm and the same rounding steps as fft(), written as plainly
// as possible with every operand in a local: the time that fft() may take if
// it does no work beyond its algorithm. Gives the same bits as fft().
void plain_fft(std::int32_t n, std::int32_t m, float* x, float* y);

// fft()'s two kinds of work apart. fill_twiddle_table does only the twiddles:
// the 127 cosine-and-sine pairs of the accumulated angle. butterflies_only does
// only the butterflies, with the twiddles from that table: what fft() would
// cost if the twiddles were free.
struct TwiddleTable {
    float c[128];
    float s[128];
};
void fill_twiddle_table(TwiddleTable& table);
void butterflies_only(const TwiddleTable& table, float* x, float* y);

#endif
