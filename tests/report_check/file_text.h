// The whole text of a file: a committed fixture, or the checker's output
// captured in a temporary file.
#ifndef REPORT_CHECK_TESTS_FILE_TEXT_H
#define REPORT_CHECK_TESTS_FILE_TEXT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads `file` from its start, then closes it.
inline std::string slurp(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(ch);
    }
    std::fclose(file);
    return text;
}

#endif
