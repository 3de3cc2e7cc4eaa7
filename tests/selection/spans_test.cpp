/*
 * Checks the depth report by comparing logged text with exact expected lines, so column widths,
 * blank lines and rounding are all part of what is pinned. Most tests hand SPANRP a ready-made
 * depth column and read back the runs and totals it logs. The last one starts a step earlier:
 * DEPRPT fills the depth column from series rows, then logs the same kind of report.
 */
#include "selection/spans.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

using testing::LogLines;

// Depth column for first..last from runs of (years, depth).
DepthColumn runs(const std::vector<std::pair<int, int>>& rs) {
  DepthColumn d;
  // Slot 1 holds the span's first year, so year y sits at y - first + 1; starting at 0 would shift
  // every run by a year.
  int p = 1;
  for (auto [years, depth] : rs)
    for (int k = 0; k < years; ++k) d[p++] = depth;
  return d;
}

// The first 20 years have depth 3, under the target of 5, and the other 30 sit exactly on it,
// giving 30/50 = 60.00 % and 20/50 = 40.00 %.
TEST(Spanrp, ExampleFromBelowToOk) {
  LogLines log;
  SPANRP(log, YearSpan{1600, 1649}, 5, runs({{20, 3}, {30, 5}}));
  EXPECT_EQ(log.text(),
            "\n"
            "Time spans at or above target sample depth of   5 series:\n"
            "  Depth is OK from  1620 to  1649    30 years\n"
            "\n"
            "Time spans below target sample depth:\n"
            "  Below depth from  1600 to  1619    20 years\n"
            "\n"
            "Sample depth OK in     30 years  60.00 %\n"
            "Low sample depth in    20 years  40.00 %\n"
            "Total time span is     50 years\n");
}

// With last before first the length is -32000 - 32000 + 1 = -63999, while no year is counted on
// either side. The totals therefore disagree and the extra ">>" line appears; its five-column
// field cannot hold the six characters of -63999, hence the asterisks. Both percentages print as
// 0.00.
TEST(Spanrp, EmptySpanShowsTheMismatchWithAsterisks) {
  LogLines log;
  SPANRP(log, YearSpan{32000, -32000}, 20, DepthColumn{});
  EXPECT_EQ(log.text(),
            "\n"
            "Time spans at or above target sample depth of  20 series:\n"
            "\n"
            "Time spans below target sample depth:\n"
            "\n"
            "Sample depth OK in      0 years   0.00 %\n"
            "Low sample depth in     0 years   0.00 %\n"
            "Total time span is -63999 years\n"
            "\n"
            ">> Years=*****; OK+Low=    0\n");
}

struct SpanCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  int first, last;
  std::vector<std::pair<int, int>> depth;
  std::vector<std::string> ok_lines, low_lines;
  // Last line compared; the totals that follow it are left out of the check.
  const char* ok_total;
};

class SpanLines : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanLines, ListEveryRunOnEachSide) {
  const SpanCase& c = GetParam();
  LogLines log;
  SPANRP(log, YearSpan{c.first, c.last}, 4, runs(c.depth));
  std::vector<std::string> expected{"", "Time spans at or above target sample depth of   4 series:"};
  expected.insert(expected.end(), c.ok_lines.begin(), c.ok_lines.end());
  expected.push_back("");
  expected.push_back("Time spans below target sample depth:");
  expected.insert(expected.end(), c.low_lines.begin(), c.low_lines.end());
  expected.push_back("");
  expected.push_back(c.ok_total);
  // Drops the trailing totals. Taking the minimum matters: resizing a shorter log upwards would
  // pad it with empty strings, blurring the failure output.
  log.lines.resize(std::min(log.lines.size(), expected.size()));
  EXPECT_EQ(log.lines, expected);
}

// The cases cover a side with no runs, depth equal to the target, and one-year runs across
// negative years. In the last, -2 to 4 counts year 0, making 7 years, and 2/7 gives 28.57 %.
INSTANTIATE_TEST_SUITE_P(Spanrp, SpanLines,
                         ::testing::Values(SpanCase{"AllOk",
                                                    1,
                                                    10,
                                                    {{10, 9}},
                                                    {"  Depth is OK from     1 to    10    10 years"},
                                                    {},
                                                    "Sample depth OK in     10 years 100.00 %"},
                                           SpanCase{"EqualIsOk",
                                                    1,
                                                    3,
                                                    {{3, 4}},
                                                    {"  Depth is OK from     1 to     3     3 years"},
                                                    {},
                                                    "Sample depth OK in      3 years 100.00 %"},
                                           SpanCase{"SingleYearsAndEndingLow",
                                                    -2,
                                                    4,
                                                    {{1, 4}, {1, 0}, {1, 5}, {4, 3}},
                                                    {"  Depth is OK from    -2 to    -2     1 years",
                                                     "  Depth is OK from     0 to     0     1 years"},
                                                    {"  Below depth from    -1 to    -1     1 years",
                                                     "  Below depth from     1 to     4     4 years"},
                                                    "Sample depth OK in      2 years  28.57 %"}),
                         [](const ::testing::TestParamInfo<SpanCase>& p) { return std::string(p.param.name); });

TEST(Deprpt, CountsTheRowsThenReports) {
  LogLines log;
  YearTable years;
  // A nonzero filler shows that counting restarts from zero inside the span and leaves later slots
  // alone.
  years.depth.fill(77);
  SeriesTable rows;
  testing::fill(rows, {testing::row("A", 1700, 1709), testing::row("B", 1705, 1720), testing::row("C", 1690, 1702)});
  DEPRPT(log, YearSpan{1700, 1715}, 3, 2, years, rows);
  // C reaches before the span and B after it: only the span is counted.
  EXPECT_EQ(years.depth[1], 2);
  // Slot 3 is 1702, the last year of C; in slot 4 only A remains, until B joins at slot 6, which
  // is 1705.
  EXPECT_EQ(years.depth[3], 2);
  EXPECT_EQ(years.depth[4], 1);
  EXPECT_EQ(years.depth[6], 2);
  EXPECT_EQ(years.depth[11], 1);
  EXPECT_EQ(years.depth[16], 1);
  EXPECT_EQ(years.depth[17], 77);  // past the span: untouched
  // Depth 2 meets the target of 2 here. Index 2 follows the blank line and heading; the low runs
  // start at 6, after two OK runs, a blank and a second heading.
  EXPECT_EQ(log.lines.at(2), "  Depth is OK from  1700 to  1702     3 years");
  EXPECT_EQ(log.lines.at(3), "  Depth is OK from  1705 to  1709     5 years");
  EXPECT_EQ(log.lines.at(6), "  Below depth from  1703 to  1704     2 years");
  EXPECT_EQ(log.lines.at(7), "  Below depth from  1710 to  1715     6 years");
}

}  // namespace
}  // namespace velmar::selection
