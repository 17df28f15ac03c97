// The FFT engine: bit-reversed ordering of the input and the in-place
// radix-2 decimation-in-time transform.
#ifndef ANALYSER_FFT_H
#define ANALYSER_FFT_H

#include <cstdint>

// The bit-reversal table that re_order_sample scatters through. It belongs to
// the analysis run (analysis.cpp); the engine reads it by name.
extern std::uint16_t indice[128];

// Fills p[0..127] with the 7-bit bit-reversal permutation of 0..127.
void bit_reverse(std::uint16_t* p);

// Converts the 128 samples xr/xi to single precision and stores sample i at
// rr/ri[indice[i]]. indice must already be filled by bit_reverse.
void re_order_sample(const std::int16_t* xr, const std::int16_t* xi, float* rr, float* ri);

// Forward, unscaled DFT of n = 2^m points, in place: input in bit-reversed
// order, output in natural order (bin k at index k), real parts in x and
// imaginary parts in y.
void fft(std::int32_t n, std::int32_t m, float* x, float* y);

#endif
