// The analysis run: working storage, the run sequence and the console report.
#ifndef ANALYSIS_H
#define ANALYSIS_H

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
void load_samples(const std::int16_t* table);  // copies and lists the samples
void list_bit_reversal();
void list_spectrum();
void amplitude_step();   // computes and lists amplitude_f from result_r/result_i
void distortion_step();  // computes and prints TDH from amplitude_f[1..25]

// The whole report for one test table, from banner to TDH line.
void run_analysis(const std::int16_t* table);

#endif
