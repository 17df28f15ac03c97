// The reader of a user's samples file: the 128 real parts that an analyser
// built for those samples would take, or the one message that says where
// and why the file cannot be read as such.
//
// Accepted, after '#', '//' (to the end of the line) and '/* ... */'
// comments are dropped:
// - a C or C++ source holding one brace-enclosed initialiser: its numbers
//   between the braces are the samples;
// - else one list in square brackets, as Python, JSON or numpy print it:
//   the numbers between the brackets;
// - else a table: rows of fields separated by semicolons, tabs or commas,
//   all with the same number of fields, with or without one header row of
//   names. Its samples are one column, which the caller chooses by its
//   number from 1 or by its name in the header; with two columns or more
//   and none chosen, the file is refused with a message that names them;
// - else numbers separated by any mix of whitespace, commas and semicolons
//   (one a line, a CSV row, rows of a C array's numbers: rows whose fields
//   add up to exactly 128, without a header, are such a list).
// A number is a C integer, decimal or hexadecimal (0x07FB), with or without
// a C suffix (2048u, 0x800UL), or a decimal with a point or an exponent
// (numpy.savetxt's default) whose value is whole.
// tools/samples_table.py reads the same files by the same rules, with the
// same messages, for the build of analyse_samples.
#ifndef REPORT_CHECK_SAMPLES_FILE_H
#define REPORT_CHECK_SAMPLES_FILE_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct SamplesFile {
    bool ok = false;
    std::array<std::int16_t, 128> samples{};
    std::string message;  // when not ok: "NAME: what is wrong", without line end
    std::string note;     // when ok: how it was read, if not as it stands ("2 lines before the header skipped")
};

// The column of a table that holds the samples, as the user named it.
struct SamplesColumn {
    std::string chosen;                  // empty: none chosen; digits: its number from 1; else its name
    std::string option = "--column ";    // how the user chooses one, for the messages
};

SamplesFile read_samples_text(std::string_view text, const std::string& name, const SamplesColumn& column = {});
SamplesFile read_samples_file(const char* path, const SamplesColumn& column = {});

#endif
