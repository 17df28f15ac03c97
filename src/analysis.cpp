#include "analysis.h"

#include <cmath>
#include <cstdio>

std::int16_t samples_r[128];
std::int16_t samples_i[128];
float result_r[128];
float result_i[128];
float amplitude_f[128];
std::uint16_t indice[128];
std::uint8_t c;
float accumulator;
float TDH;

// puts appends a line feed to each of these texts.
void print_banner()
{
    std::puts("Calcul FFT 128 points!\n");
}

void print_section_break()
{
    std::puts("\n");
}

void print_sample_line()
{
    std::printf(" indice %d\t samples_r:%d\t samples_i:%d \n", static_cast<int>(c), static_cast<int>(samples_r[c]),
                static_cast<int>(samples_i[c]));
}

void list_bit_reversal()
{
    for (c = 0; c < 128; c++) {
        std::printf(" indice %d correspond a %d\n", static_cast<int>(c), static_cast<int>(indice[c]));
    }
}

void list_spectrum()
{
    for (c = 0; c < 128; c++) {
        std::printf(" indice %d\t result_r:%f\t result_i:%f \n", static_cast<int>(c),
                    static_cast<double>(result_r[c]), static_cast<double>(result_i[c]));
    }
}

void amplitude_step()
{
    for (c = 0; c < 128; c++) {
        const float p = result_r[c] * result_r[c];
        const float q = result_i[c] * result_i[c];
        const float s = p + q;
        // The root is taken in double and then narrowed: the listing shows the
        // stored float, not the double root.
        amplitude_f[c] = static_cast<float>(std::sqrt(static_cast<double>(s)));
        std::printf(" indice %d\t amplitude:%f \n", static_cast<int>(c), static_cast<double>(amplitude_f[c]));
    }
}

void distortion_step()
{
    accumulator = 0.0F;
    // Bins 2 to 25 only: bin 0 is the mean level and bins above 25 include
    // the mirror images of the harmonics.
    for (c = 2; c <= 25; c++) {
        const float square = amplitude_f[c] * amplitude_f[c];
        accumulator = accumulator + square;
    }
    const double root = std::sqrt(static_cast<double>(accumulator));
    const double ratio = root / static_cast<double>(amplitude_f[1]);
    TDH = static_cast<float>(ratio);
    std::printf("TDH : %f\n", static_cast<double>(TDH));
}
