// The whole of a committed file, as the checker's tests read their fixtures.
#ifndef REPORT_CHECK_TESTS_READ_FILE_H
#define REPORT_CHECK_TESTS_READ_FILE_H

#include <gtest/gtest.h>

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

#endif
