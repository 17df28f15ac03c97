// The reader of a user's samples file: the 128 real parts that an analyser
// built for those samples would take, or the one message that says where
// and why the file cannot be read as such.
//
// Refused first, named for what they are: binary files (a WAV file, a NUL
// byte, or more than one byte in 16 a control character) and 256 values
// from 0 to 255 in any shape (xxd -i's array): 16-bit samples as bytes.
// Accepted:
// - a JSON object (a '{' and then a key, as json.dump writes it): the list
//   it holds, or with several the one the caller chooses by its key; its
//   other members may be anything;
// and, after '#', '//' (to the end of the line) and '/* ... */' comments
// are dropped:
// - a C or C++ source holding one brace-enclosed initialiser: its numbers
//   between the braces are the samples;
// - else one list in square brackets, as Python, JSON or numpy print it:
//   the numbers between the brackets;
// - else a table: rows of fields separated by semicolons, tabs or commas,
//   all with the same number of fields, with or without one header row of
//   names, which may hold units in brackets (Time [s]). Its samples are one
//   column, which the caller chooses by its number from 1 or by its whole
//   name in the header; with two columns or more and none chosen, the file
//   is refused with a message that names them. With a column chosen, lines
//   of an instrument's settings before the header (or before the rows) are
//   skipped, and the note says how many: the table is the last rows of one
//   width and the header of names before them, and no skipped line is a
//   row of numbers of that width;
// - else numbers separated by any mix of whitespace, commas and semicolons
//   (one a line, a CSV row, rows of a C array's numbers: rows whose fields
//   add up to exactly 128, without a header, are such a list).
// A semicolon or tab file's field keeps its decimal comma (2,048); so does
// a comma file of one number a line when its commas cannot be a column's
// separator: some line's digits after it begin with 0 (2,048), or all are
// zeros (2048,0), or some line has none.
// A number is a C integer, decimal or hexadecimal (0x07FB), with or without
// a C suffix (2048u, 0x800UL), or a decimal with a point, a decimal comma or
// an exponent (numpy.savetxt's default) whose value is whole (2048,0 is
// 2048); a decimal comma's that is not whole is refused as such.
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
