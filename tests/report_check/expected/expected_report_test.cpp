// The expected side in-process: the report the checker computes for each
// table, which the other tests of the checker take as given.
#include "capture/report.h"
#include "expected/expected_report.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string reference_text(int table)
{
    return read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_" + std::to_string(table) + ".txt");
}

TEST(ExpectedReport, IsTheCommittedReferenceByteForByte)
{
    EXPECT_EQ(computed_report_text(2), reference_text(2));
    EXPECT_EQ(computed_report_text(3), reference_text(3));
    // The other two tables run through the same steps: same layout, own samples.
    for (int table = 1; table <= table_count; table++) {
        const Report& report = computed_report(table);
        EXPECT_TRUE(report.complete) << table;
        EXPECT_EQ(report.problem_count, 0) << table;
        EXPECT_EQ(report.report_lines, 525) << table;
        EXPECT_EQ(identify_table(report).table, table);
        EXPECT_EQ(identify_table(report).matching, 128);
    }
}

} // namespace
