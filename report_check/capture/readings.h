// Every way the checker reads one capture, all made before it is judged: the
// report as the capture holds it and, when the capture's long lines were
// broken at one display column, the report with them joined back (its lines
// numbered as the capture numbers them); a log whose lines alternate between
// sources that tag them, once for each source.
// The judge chooses among the readings; it never reads a capture itself.
#ifndef REPORT_CHECK_READINGS_H
#define REPORT_CHECK_READINGS_H

#include "capture/report_reader.h"
#include "capture/wrapped_lines.h"

#include <vector>

// The capture's lines broken at one display column, joined back and read
// again: found when that leaves fewer layout problems and no fewer lines that
// read (well formed).
struct JoinedReading {
    bool found = false;
    JoinedLines lines;
    ReadResult read;
};

struct Reading {
    ReadResult read;       // as the capture holds it
    JoinedReading joined;  // with its wrapped lines joined back
    // Of the capture's first bytes (those received, for a live device), the
    // ones that are text: a board sending at another baud rate sends few.
    long text_bytes = 0;
    long bytes_looked_at = 0;
};

// The capture as it reads, and as it reads with its wrapped lines joined back.
Reading reading_of(ReadResult read);

// One reading of the capture, or for a log read to its end whose lines
// alternate between sources that tag them (capture/source_tags.h), one for
// each source, its lines read as a capture of their own (`read.source` is
// its tag).
std::vector<Reading> readings_of(ReadResult read);

#endif
