// The whole text of a file: a committed fixture, or the checker's output
// captured in a temporary file.
#ifndef REPORT_CHECK_TESTS_FILE_TEXT_H
#define REPORT_CHECK_TESTS_FILE_TEXT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#ifdef _WIN32
#include <process.h>
#endif

inline std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A temporary file for the checker's output, deleted when closed. Windows'
// tmpfile() names its files in the drive's root by a counter of its own,
// which the tests' processes running at once share and collide on: there the
// name is this process's own.
inline std::FILE* temporary_file()
{
#ifdef _WIN32
    static int made = 0;
    const char* folder = std::getenv("TEMP");
    const std::string path = std::string(folder != nullptr ? folder : ".") + "\\report_check_test_" +
                             std::to_string(_getpid()) + "_" + std::to_string(made++) + ".tmp";
    std::FILE* file = std::fopen(path.c_str(), "w+bD");
#else
    std::FILE* file = std::tmpfile();
#endif
    EXPECT_NE(file, nullptr) << "no temporary file";
    return file;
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
