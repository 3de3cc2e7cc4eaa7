/*
 * Prints small year tables into a captured log and compares the lines. Each table opens with an
 * empty line, the title, a caption and a header of year digits, followed by one line per decade.
 * Most expected lines are written out in full because the position of a value is what tells its
 * year.
 */
#include "selection/anntab.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

using testing::LogLines;

// Value of year y is |y| mod 100, so every field shows whose year it is.
LogLines table(int first, int last, std::string_view title = "ORIGINAL Sample Depth") {
  // Slot 1 holds the first year. When last is before first the loop stores nothing, which the
  // empty span test relies on.
  datafiles::ValueBuffer v;
  for (int y = first; y <= last; ++y) v[y - first + 1] = static_cast<float>(std::abs(y) % 100);
  LogLines log;
  ANNTAB(log, title, YearSpan{first, last}, v);
  return log;
}

TEST(Anntab, DecadeLinesFrom1652To1671) {
  // After the five columns of the year come two blanks and then five columns for each year. 1652
  // is third in its decade, so ten more blanks stand before its field.
  EXPECT_EQ(table(1652, 1671).text(),
            "\n"
            " ORIGINAL Sample Depth\n"
            "                          Annual values\n"
            " Date     0    1    2    3    4    5    6    7    8    9\n"
            " 1652               52   53   54   55   56   57   58   59\n"
            " 1660     60   61   62   63   64   65   66   67   68   69\n"
            " 1670     70   71\n");
  // The last line ends with its last value, 5 + 2 + 2 * 5 = 17 characters, and is not padded.
  EXPECT_EQ(table(1652, 1671).lines.back().size(), 17u);
}

TEST(Anntab, NegativeYearsGetTheSecondHeader) {
  const LogLines log = table(-25, 3);
  ASSERT_EQ(log.lines.size(), 9u);
  EXPECT_EQ(log.lines[4], " Date    -0   -9   -8   -7   -6   -5   -4   -3   -2   -1");
  // A negative decade runs towards zero from the year ending in 0. Here -30 to -26 are left blank,
  // which makes 2 + 5 * 5 = 27 blanks.
  EXPECT_EQ(log.lines[5], "  -25" + std::string(27, ' ') + "   25   24   23   22   21");
  EXPECT_EQ(log.lines[6], "  -20     20   19   18   17   16   15   14   13   12   11");
  EXPECT_EQ(log.lines[7], "  -10     10    9    8    7    6    5    4    3    2    1");
  EXPECT_EQ(log.lines[8], "    0      0    1    2    3");
}

TEST(Anntab, MinusTenStartsInSlotOneWithoutSecondHeader) {
  const LogLines log = table(-10, -1);
  ASSERT_EQ(log.lines.size(), 5u);
  EXPECT_EQ(log.lines[3], " Date     0    1    2    3    4    5    6    7    8    9");
  EXPECT_EQ(log.lines[4], "  -10     10    9    8    7    6    5    4    3    2    1");
}

TEST(Anntab, OneDecadeOneLineAndEmptySpanNoLines) {
  EXPECT_EQ(table(1903, 1905).lines.back(), " 1903" + std::string(17, ' ') + "    3    4    5");
  EXPECT_EQ(table(1903, 1905).lines.size(), 5u);
  // With no years to print, the four opening lines are still written.
  EXPECT_EQ(table(32000, -32000).lines.size(), 4u);
}

// Depths of 10,000 series and more (beyond the capacities) widen every
// column, the headers' digits with them.
TEST(Anntab, WiderColumnsForDepthsBeyondFiveDigits) {
  datafiles::ValueBuffer v;
  // The offset of 13 puts year -12 in slot 1.
  for (int y = -12; y <= 1; ++y) v[y + 13] = static_cast<float>(10000 + std::abs(y));
  LogLines log;
  // The last argument is the column width. On the first line eight years are skipped, so 2 + 8 * 6
  // blanks and one from the field itself make 51.
  ANNTAB(log, "ORIGINAL Sample Depth", YearSpan{-12, 1}, v, 6);
  EXPECT_EQ(log.text(), std::string("\n"
                                    " ORIGINAL Sample Depth\n"
                                    "                          Annual values\n"
                                    " Date      0     1     2     3     4     5     6     7     8     9\n"
                                    " Date     -0    -9    -8    -7    -6    -5    -4    -3    -2    -1\n") +
                            "  -12" + std::string(51, ' ') + "10012 10011\n" +
                            "  -10   10010 10009 10008 10007 10006 10005 10004 10003 10002 10001\n"
                            "    0   10000 10001\n");
}

TEST(Anntab, TitleCutAndValuesRoundedOrStarred) {
  datafiles::ValueBuffer v;
  v[1] = 2.5f;
  v[2] = -2.5f;
  v[3] = 123456.0f;
  v[4] = 0.49f;
  LogLines log;
  const std::string title = std::string(119, 'T') + "UV   ";
  ANNTAB(log, title, YearSpan{2000, 2003}, v);
  // The title is cut at 120 characters, so U is the last one kept.
  EXPECT_EQ(log.lines[1], " " + std::string(119, 'T') + "U");
  // Halves round away from zero in both directions, and a six-digit value fills its five columns
  // with asterisks.
  EXPECT_EQ(log.lines[4], " 2000      3   -3*****    0");
  LogLines blank_end;
  ANNTAB(blank_end, "SELECTION Sample Depth   ", YearSpan{2000, 2000}, v);
  EXPECT_EQ(blank_end.lines[1], " SELECTION Sample Depth");
}

}  // namespace
}  // namespace velmar::selection
