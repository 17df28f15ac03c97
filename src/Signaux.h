// The four built-in test signals: one period of a fundamental and two odd
// harmonics, sampled 128 times on the scale of a 12-bit converter
// (centre 2048, fundamental amplitude 2047).
//
// Entry n of each table is trunc(2048 + 2047 * sum(a_h * sin(2*pi*h*n/128))),
// evaluated in double precision and truncated toward zero:
//
//   signal_1   h = 1, 3, 5    a_h = 1, 1/3, 1/5
//   signal_2   h = 1, 3, 5    a_h = 1, 1/6, 1/10
//   signal_3   h = 1, 5, 7    a_h = 1, 1/5, 1/7
//   signal_4   h = 1, 7, 11   a_h = 1, 1/7, 1/11
//
// signal_3 and signal_4 overshoot 0..4095 on both sides, hence signed entries.
// The values are written out in Signaux.cpp so that every build carries the
// same bits; the tests rebuild them from the rule above. Both programs carry
// all four tables, each analysing one of them.
#ifndef ANALYSER_SIGNAUX_H
#define ANALYSER_SIGNAUX_H

#include <cstdint>

extern const std::int16_t signal_1[128];
extern const std::int16_t signal_2[128];
extern const std::int16_t signal_3[128];
extern const std::int16_t signal_4[128];

#endif
