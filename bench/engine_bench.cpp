// Timings of the engine's steps, of the report's driver steps, and of KissFFT
// and FFTW on the same 128 real samples. Every timed loop works on the data
// of one real run (signal_2); steps that print write to a stream that formats
// and then discards (null_stdout.h), so formatting is timed and I/O is not.
#include "Signaux.h"
#include "analysis.h"
#include "fft.h"
#include "null_stdout.h"
#include "plain_fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The bit-reversed input of fft() for signal_2, as re_order_sample leaves it.
struct OrderedInput {
    float r[128];
    float i[128];
};

OrderedInput ordered_input()
{
    std::int16_t zeros[128] = {};
    OrderedInput input{};
    bit_reverse(indice);
    re_order_sample(signal_2, zeros, input.r, input.i);
    return input;
}

// Leaves a whole run's results in the global buffers, as the report has them
// when the amplitude step starts.
void prepare_spectrum()
{
    const OrderedInput input = ordered_input();
    std::memcpy(result_r, input.r, sizeof result_r);
    std::memcpy(result_i, input.i, sizeof result_i);
    fft(128, 7, result_r, result_i);
}

void bit_reverse_step(benchmark::State& state)
{
    std::uint16_t table[128];
    for (auto _ : state) {
        bit_reverse(table);
        benchmark::DoNotOptimize(table);
        benchmark::ClobberMemory();
    }
}

void re_order_sample_step(benchmark::State& state)
{
    bit_reverse(indice);
    std::int16_t zeros[128] = {};
    float r[128];
    float i[128];
    for (auto _ : state) {
        re_order_sample(signal_2, zeros, r, i);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(i);
        benchmark::ClobberMemory();
    }
}

// fft() works in place, so every iteration first restores its input; the
// copy alone is timed by restore_input.
void restore_input(benchmark::State& state)
{
    const OrderedInput input = ordered_input();
    float x[128];
    float y[128];
    for (auto _ : state) {
        std::memcpy(x, input.r, sizeof x);
        std::memcpy(y, input.i, sizeof y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
}

template <void (*transform)(std::int32_t, std::int32_t, float*, float*)>
void transform_128(benchmark::State& state)
{
    const OrderedInput input = ordered_input();
    float x[128];
    float y[128];
    for (auto _ : state) {
        std::memcpy(x, input.r, sizeof x);
        std::memcpy(y, input.i, sizeof y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        transform(128, 7, x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
}

void twiddles_128(benchmark::State& state)
{
    TwiddleTable table;
    for (auto _ : state) {
        fill_twiddle_table(table);
        benchmark::DoNotOptimize(table);
        benchmark::ClobberMemory();
    }
}

// butterflies_only with fft()'s signature, so that transform_128 times it.
TwiddleTable twiddle_table;
void table_butterflies(std::int32_t /*n*/, std::int32_t /*m*/, float* x, float* y)
{
    butterflies_only(twiddle_table, x, y);
}

// From the int16 table to the spectrum: what each peer below also does.
void re_order_and_fft(benchmark::State& state)
{
    bit_reverse(indice);
    std::int16_t zeros[128] = {};
    float x[128];
    float y[128];
    for (auto _ : state) {
        re_order_sample(signal_2, zeros, x, y);
        fft(128, 7, x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
}

void amplitude_and_distortion_steps(benchmark::State& state)
{
    prepare_spectrum();
    NullStdout null;
    for (auto _ : state) {
        amplitude_step();
        distortion_step();
        benchmark::DoNotOptimize(TDH);
        benchmark::ClobberMemory();
    }
    state.counters["bytes/iter"] = static_cast<double>(null.bytes_written()) / static_cast<double>(state.iterations());
}

// The 129 lines that the amplitude and distortion steps print, formatted from
// values computed beforehand: the part of those steps that is formatting.
void amplitude_and_distortion_lines(benchmark::State& state)
{
    prepare_spectrum();
    {
        NullStdout null;
        amplitude_step();
        distortion_step();
    }
    NullStdout null;
    for (auto _ : state) {
        for (int k = 0; k < 128; k++) {
            std::printf(" indice %d\t amplitude:%f \n", k, static_cast<double>(amplitude_f[k]));
        }
        std::printf("TDH : %f\n", static_cast<double>(TDH));
        benchmark::ClobberMemory();
    }
    state.counters["bytes/iter"] = static_cast<double>(null.bytes_written()) / static_cast<double>(state.iterations());
}

void spectrum_listing(benchmark::State& state)
{
    prepare_spectrum();
    NullStdout null;
    for (auto _ : state) {
        list_spectrum();
        benchmark::ClobberMemory();
    }
    state.counters["bytes/iter"] = static_cast<double>(null.bytes_written()) / static_cast<double>(state.iterations());
}

// The computing steps of one report in run order, with the amplitude and
// distortion lines formatted (they are written inside those steps).
void report_computation(benchmark::State& state)
{
    NullStdout null;
    for (auto _ : state) {
        bit_reverse(indice);
        re_order_sample(signal_2, samples_i, result_r, result_i);
        fft(128, 7, result_r, result_i);
        amplitude_step();
        distortion_step();
        benchmark::DoNotOptimize(TDH);
        benchmark::ClobberMemory();
    }
    state.counters["bytes/iter"] = static_cast<double>(null.bytes_written()) / static_cast<double>(state.iterations());
}

// The whole report, all 525 lines formatted, none written anywhere.
void whole_report(benchmark::State& state)
{
    NullStdout null;
    for (auto _ : state) {
        run_analysis<signal_2>();
        benchmark::DoNotOptimize(TDH);
        benchmark::ClobberMemory();
    }
    state.counters["bytes/iter"] = static_cast<double>(null.bytes_written()) / static_cast<double>(state.iterations());
}

void kissfft_complex(benchmark::State& state)
{
    kiss_fft_cfg plan = kiss_fft_alloc(128, 0, nullptr, nullptr);
    kiss_fft_cpx in[128];
    kiss_fft_cpx out[128];
    for (auto _ : state) {
        for (int t = 0; t < 128; t++) {
            in[t].r = static_cast<float>(signal_2[t]);
            in[t].i = 0.0F;
        }
        kiss_fft(plan, in, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    kiss_fft_free(plan);
}

void kissfft_real(benchmark::State& state)
{
    kiss_fftr_cfg plan = kiss_fftr_alloc(128, 0, nullptr, nullptr);
    float in[128];
    kiss_fft_cpx out[65];
    for (auto _ : state) {
        for (int t = 0; t < 128; t++) {
            in[t] = static_cast<float>(signal_2[t]);
        }
        kiss_fftr(plan, in, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    kiss_fft_free(plan);
}

// FFTW's planner measures candidate algorithms once per process; the plans
// are made before timing, on FFTW's own aligned buffers.
void fftw_complex_dft(benchmark::State& state)
{
    fftwf_complex* in = fftwf_alloc_complex(128);
    fftwf_complex* out = fftwf_alloc_complex(128);
    fftwf_plan plan = fftwf_plan_dft_1d(128, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        for (int t = 0; t < 128; t++) {
            in[t][0] = static_cast<float>(signal_2[t]);
            in[t][1] = 0.0F;
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

void fftw_real_dft(benchmark::State& state)
{
    float* in = fftwf_alloc_real(128);
    fftwf_complex* out = fftwf_alloc_complex(65);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(128, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        for (int t = 0; t < 128; t++) {
            in[t] = static_cast<float>(signal_2[t]);
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

// The plain rewrite is only a fair yardstick if it computes the same bits.
void check_plain_fft_matches()
{
    const OrderedInput input = ordered_input();
    OrderedInput engine = input;
    OrderedInput plain = input;
    fft(128, 7, engine.r, engine.i);
    plain_fft(128, 7, plain.r, plain.i);
    if (std::memcmp(&engine, &plain, sizeof engine) != 0) {
        std::fprintf(stderr, "plain_fft differs from fft: the comparison would mean nothing\n");
        std::exit(1);
    }
}

// On a shared machine other work only ever adds time, so the fastest
// repetition is reported next to the median.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

BENCHMARK(bit_reverse_step)->Name("engine/bit_reverse")->ComputeStatistics("min", fastest);
BENCHMARK(re_order_sample_step)->Name("engine/re_order_sample")->ComputeStatistics("min", fastest);
BENCHMARK(transform_128<fft>)->Name("engine/fft(128,7)")->ComputeStatistics("min", fastest);
BENCHMARK(restore_input)->Name("engine/restore_fft_input")->ComputeStatistics("min", fastest);
BENCHMARK(transform_128<plain_fft>)->Name("plain/fft_rewrite(128,7)")->ComputeStatistics("min", fastest);
BENCHMARK(twiddles_128)->Name("plain/127_cos_sin_pairs")->ComputeStatistics("min", fastest);
BENCHMARK(transform_128<table_butterflies>)->Name("plain/448_butterflies_from_table")->ComputeStatistics("min", fastest);
BENCHMARK(amplitude_and_distortion_steps)->Name("driver/amplitude+distortion_steps")->ComputeStatistics("min", fastest);
BENCHMARK(amplitude_and_distortion_lines)->Name("driver/their_129_lines_formatted_only")->ComputeStatistics("min", fastest);
BENCHMARK(spectrum_listing)->Name("driver/list_spectrum")->ComputeStatistics("min", fastest);
BENCHMARK(report_computation)->Name("driver/report_computation")->ComputeStatistics("min", fastest);
BENCHMARK(whole_report)->Name("driver/whole_report_to_null")->ComputeStatistics("min", fastest);
BENCHMARK(re_order_and_fft)->Name("peer/this_engine:re_order+fft")->ComputeStatistics("min", fastest);
BENCHMARK(kissfft_complex)->Name("peer/kissfft_complex")->ComputeStatistics("min", fastest);
BENCHMARK(kissfft_real)->Name("peer/kissfft_real")->ComputeStatistics("min", fastest);
BENCHMARK(fftw_complex_dft)->Name("peer/fftw_complex")->ComputeStatistics("min", fastest);
BENCHMARK(fftw_real_dft)->Name("peer/fftw_r2c")->ComputeStatistics("min", fastest);

int main(int argc, char** argv)
{
    check_plain_fft_matches();
    fill_twiddle_table(twiddle_table);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
