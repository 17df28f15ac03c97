// One analyser: prints the report for the test table chosen at build time
// (or, in analyse_samples, for the table generated from the user's samples
// file), then idles until it is ended from outside.
#include "Signaux.h"
#include "analysis.h"
#include "platform.h"
#ifdef ANALYSED_SIGNAL_HEADER
#include ANALYSED_SIGNAL_HEADER  // a table of the user's samples, generated at build time
#endif

#include <cstdio>

#ifndef ANALYSED_SIGNAL
#error "ANALYSED_SIGNAL must name the test table to analyse, e.g. signal_2"
#endif

int main()
{
    prepare_output();
    run_analysis<ANALYSED_SIGNAL>();
    // The process never exits, so nothing else would push the last buffer
    // out to a file or a pipe.
    std::fflush(stdout);
    idle_forever();
}
