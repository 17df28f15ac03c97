// The analysis run: working storage, the run sequence and the console report.
#ifndef ANALYSER_ANALYSIS_H
#define ANALYSER_ANALYSIS_H

#include "fft.h"

#include <cstdint>

// Working storage of the run. Static, zero-filled before main, never freed.
extern std::int16_t samples_r[128];
extern std::int16_t samples_i[128];
extern float result_r[128];
extern float result_i[128];
extern float amplitude_f[128];
extern std::uint16_t indice[128];
extern std::uint8_t c;  // the run's one loop counter
extern float accumulator;
extern float TDH;

// The steps of the run, in the order run_analysis calls them. Each writes its
// part of the report to standard output.
void print_banner();
void print_section_break();
void print_sample_line();  // the line of samples_r[c] and samples_i[c]
void list_bit_reversal();
void list_spectrum();
void amplitude_step();   // computes and lists amplitude_f from result_r/result_i
void distortion_step();  // computes and prints TDH from amplitude_f[1..25]

// The test table is a template argument rather than a parameter: the program
// names its table when it is built (main.cpp) and the code reads it by name,
// so nothing holds a pointer to it at run time. The tests and the report
// checker instantiate the run for each of the four tables.

// Copies the table into samples_r, zeroes samples_i, and lists each sample
// as soon as it is stored.
template <const std::int16_t (&table)[128]>
void load_samples()
{
    for (c = 0; c < 128; c++) {
        samples_r[c] = table[c];
        samples_i[c] = 0;
        print_sample_line();
    }
}

// The whole report for one test table, from banner to TDH line.
template <const std::int16_t (&table)[128]>
void run_analysis()
{
    print_banner();
    print_section_break();
    load_samples<table>();
    bit_reverse(indice);
    print_section_break();
    list_bit_reversal();
    re_order_sample(samples_r, samples_i, result_r, result_i);
    fft(128, 7, result_r, result_i);
    print_section_break();
    list_spectrum();
    print_section_break();
    amplitude_step();
    print_section_break();
    distortion_step();
}

#endif
