// How far each transform's spectrum is from the exact one, for the two
// analysed signals: this engine, KissFFT and FFTW in single precision, each
// against a direct DFT in long double. Every method's spectrum then goes
// through the program's own amplitude and distortion steps, so the TDH
// columns differ only by the transform.
//
// Exits with status 1 if a check below fails; the output is the same on every
// run of one build (FFTW plans with FFTW_ESTIMATE, which measures nothing).
#include "Signaux.h"
#include "analysis.h"
#include "fft.h"
#include "null_stdout.h"

#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Spectrum {
    float re[128];
    float im[128];
};

struct ExactSpectrum {
    long double re[128];
    long double im[128];
};

// The angle 2*pi*k*t/128 is reduced to (k*t mod 128) first, so that every
// twiddle comes from one of 128 exactly reduced angles.
ExactSpectrum exact_dft(const std::int16_t* table)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    ExactSpectrum out{};
    for (int k = 0; k < 128; k++) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (int t = 0; t < 128; t++) {
            const long double angle = -2.0L * pi * static_cast<long double>((k * t) % 128) / 128.0L;
            re += table[t] * std::cos(angle);
            im += table[t] * std::sin(angle);
        }
        out.re[k] = re;
        out.im[k] = im;
    }
    return out;
}

Spectrum this_engine(const std::int16_t* table)
{
    std::int16_t zeros[128] = {};
    Spectrum out{};
    bit_reverse(indice);
    re_order_sample(table, zeros, out.re, out.im);
    fft(128, 7, out.re, out.im);
    return out;
}

Spectrum kissfft_complex(const std::int16_t* table)
{
    kiss_fft_cfg plan = kiss_fft_alloc(128, 0, nullptr, nullptr);
    kiss_fft_cpx in[128];
    kiss_fft_cpx bins[128];
    for (int t = 0; t < 128; t++) {
        in[t].r = static_cast<float>(table[t]);
        in[t].i = 0.0F;
    }
    kiss_fft(plan, in, bins);
    kiss_fft_free(plan);
    Spectrum out{};
    for (int k = 0; k < 128; k++) {
        out.re[k] = bins[k].r;
        out.im[k] = bins[k].i;
    }
    return out;
}

// A real-input transform gives bins 0 to 64; the others are their conjugates,
// which is how a user of such a transform would fill them.
Spectrum from_half_spectrum(const float* re, const float* im, int stride)
{
    Spectrum out{};
    for (int k = 0; k <= 64; k++) {
        out.re[k] = re[k * stride];
        out.im[k] = im[k * stride];
    }
    for (int k = 65; k < 128; k++) {
        out.re[k] = out.re[128 - k];
        out.im[k] = -out.im[128 - k];
    }
    return out;
}

Spectrum kissfft_real(const std::int16_t* table)
{
    kiss_fftr_cfg plan = kiss_fftr_alloc(128, 0, nullptr, nullptr);
    float in[128];
    kiss_fft_cpx bins[65];
    for (int t = 0; t < 128; t++) {
        in[t] = static_cast<float>(table[t]);
    }
    kiss_fftr(plan, in, bins);
    kiss_fft_free(plan);
    return from_half_spectrum(&bins[0].r, &bins[0].i, 2);
}

Spectrum fftw_complex_dft(const std::int16_t* table)
{
    fftwf_complex* in = fftwf_alloc_complex(128);
    fftwf_complex* bins = fftwf_alloc_complex(128);
    fftwf_plan plan = fftwf_plan_dft_1d(128, in, bins, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int t = 0; t < 128; t++) {
        in[t][0] = static_cast<float>(table[t]);
        in[t][1] = 0.0F;
    }
    fftwf_execute(plan);
    Spectrum out{};
    for (int k = 0; k < 128; k++) {
        out.re[k] = bins[k][0];
        out.im[k] = bins[k][1];
    }
    fftwf_destroy_plan(plan);
    fftwf_free(bins);
    fftwf_free(in);
    return out;
}

Spectrum fftw_real_dft(const std::int16_t* table)
{
    float* in = fftwf_alloc_real(128);
    fftwf_complex* bins = fftwf_alloc_complex(65);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(128, in, bins, FFTW_ESTIMATE);
    for (int t = 0; t < 128; t++) {
        in[t] = static_cast<float>(table[t]);
    }
    fftwf_execute(plan);
    const Spectrum out = from_half_spectrum(&bins[0][0], &bins[0][1], 2);
    fftwf_destroy_plan(plan);
    fftwf_free(bins);
    fftwf_free(in);
    return out;
}

long double error_at(const Spectrum& s, const ExactSpectrum& exact, int k)
{
    return std::hypot(static_cast<long double>(s.re[k]) - exact.re[k],
                      static_cast<long double>(s.im[k]) - exact.im[k]);
}

long double magnitude(const ExactSpectrum& exact, int k)
{
    return std::hypot(exact.re[k], exact.im[k]);
}

// The program's own amplitude and distortion steps on the given spectrum.
float program_tdh(const Spectrum& s)
{
    std::memcpy(result_r, s.re, sizeof result_r);
    std::memcpy(result_i, s.im, sizeof result_i);
    NullStdout null;
    amplitude_step();
    distortion_step();
    return TDH;
}

long double exact_tdh(const ExactSpectrum& exact)
{
    long double sum = 0.0L;
    for (int k = 2; k <= 25; k++) {
        sum += exact.re[k] * exact.re[k] + exact.im[k] * exact.im[k];
    }
    return std::sqrt(sum) / magnitude(exact, 1);
}

std::string six_decimals(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

int failures = 0;

void check(bool ok, const char* signal, const char* what)
{
    if (!ok) {
        std::printf("CHECK FAILED (%s): %s\n", signal, what);
        failures++;
    }
}

void report(const char* name, const std::int16_t* table)
{
    const ExactSpectrum exact = exact_dft(table);
    const long double exact_figure = exact_tdh(exact);

    // The exact transform is checked where integer sums give its bins
    // exactly: bin 0 is the sum of the samples, bin 64 their alternating sum.
    long long sum = 0;
    long long alternating = 0;
    for (int t = 0; t < 128; t++) {
        sum += table[t];
        alternating += (t % 2 == 0) ? table[t] : -table[t];
    }
    check(std::fabs(exact.re[0] - sum) < 1e-9L && std::fabs(exact.im[0]) < 1e-9L, name, "exact bin 0 is the sum of the samples");
    check(std::fabs(exact.re[64] - alternating) < 1e-9L && std::fabs(exact.im[64]) < 1e-9L, name,
          "exact bin 64 is the alternating sum");

    std::printf("%s: |X(1)| = %.9Lg, |X(3)| = %.9Lg, |X(5)| = %.9Lg (exact)\n\n", name, magnitude(exact, 1),
                magnitude(exact, 3), magnitude(exact, 5));
    std::printf("| %-16s | %-21s | %-9s | %-9s | %-9s | %-11s | %-8s |\n", "method", "largest error (bin)",
                "rel. 1", "rel. 3", "rel. 5", "TDH", "printed");
    std::printf("|------------------|-----------------------|-----------|-----------|-----------|-------------|----------|\n");
    std::printf("| %-16s | %-21s | %-9s | %-9s | %-9s | %-11.9Lg | %-8s |\n", "exact (long dbl)", "0", "0", "0", "0",
                exact_figure, six_decimals(static_cast<double>(exact_figure)).c_str());

    struct Method {
        const char* name;
        Spectrum (*transform)(const std::int16_t*);
    };
    const Method methods[] = {
        {"this engine", this_engine},      {"KissFFT complex", kissfft_complex}, {"KissFFT real", kissfft_real},
        {"FFTW complex", fftw_complex_dft},    {"FFTW r2c", fftw_real_dft},
    };
    for (const Method& method : methods) {
        const Spectrum s = method.transform(table);
        long double largest = 0.0L;
        int at = 0;
        for (int k = 0; k < 128; k++) {
            const long double e = error_at(s, exact, k);
            if (e > largest) {
                largest = e;
                at = k;
            }
        }
        const float figure = program_tdh(s);
        char error_text[32];
        std::snprintf(error_text, sizeof error_text, "%.3Le (%d)", largest, at);
        std::printf("| %-16s | %-21s | %.3Le | %.3Le | %.3Le | %-11.9g | %-8s |\n", method.name, error_text,
                    error_at(s, exact, 1) / magnitude(exact, 1), error_at(s, exact, 3) / magnitude(exact, 3),
                    error_at(s, exact, 5) / magnitude(exact, 5), static_cast<double>(figure),
                    six_decimals(static_cast<double>(figure)).c_str());

        // A single-precision transform of integers below 2^12 stays within a
        // few units of the last place of the 2^17-sized bins (2^-7 each): an
        // error above 1 means a wrong transform, not rounding.
        check(largest < 1.0L, name, (std::string(method.name) + ": largest error below 1").c_str());
        check(six_decimals(static_cast<double>(figure)) == six_decimals(static_cast<double>(exact_figure)), name,
              (std::string(method.name) + ": TDH to six decimals equals the exact one").c_str());
    }
    std::printf("\n");
}

}  // namespace

int main()
{
    std::printf("Spectrum error against a direct DFT in long double (absolute, over bins 0 to 127;\n"
                "relative at bins 1, 3 and 5), and the TDH from the program's own amplitude and\n"
                "distortion steps applied to each spectrum.\n\n");
    report("signal_2", signal_2);
    report("signal_3", signal_3);
    return failures == 0 ? 0 : 1;
}
