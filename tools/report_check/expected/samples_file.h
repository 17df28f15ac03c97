// The reader of a user's samples file: the 128 real parts that an analyser
// built for those samples would take, or the one message that says where
// and why the file cannot be read as such.
//
// Accepted: integers separated by any mix of whitespace and commas, with
// '#', '//' (to the end of the line) and '/* ... */' comments; or a C or C++
// source holding one brace-enclosed initialiser, whose numbers between the
// braces are the samples. A number may be written with a decimal point or
// an exponent (numpy.savetxt's default) if its value is a whole number.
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
};

SamplesFile read_samples_text(std::string_view text, const std::string& name);
SamplesFile read_samples_file(const char* path);

#endif
