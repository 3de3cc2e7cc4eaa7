// Reading Part 7 of a crossdating report.
#include "selection/report.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "format/text.hpp"
#include "selection/units.hpp"
#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

using console::format_int;
using testing::LogLines;

// Screen records lose their carriage-control character on the way out.
// A series line in the report's columns: seq 1-4, identifier 6-13, years
// 14-18 and 19-23, length 24-30, correlation 47-52, sensitivity 83-87.
std::string series_line(int seq, const std::string& id, int first, int last, const std::string& corr,
                        const std::string& sens, const std::string& tail = "") {
  // The widths 4, 1, 8, 5, 5 and 7 reach column 30, and the runs of 16 and 30 blanks bring the
  // correlation to 47 and the sensitivity to 83. The length is worked out from the years, so the
  // two agree.
  std::string l = format_int(seq, 4) + " " + console::fixed(id, 8) + format_int(first, 5) + format_int(last, 5) +
                  format_int(last - first + 1, 7) + std::string(16, ' ') + console::fixed(corr, 6) +
                  std::string(30, ' ') + console::fixed(sens, 5);
  // A tail begins in column 88, clear of the fields; the total line carries its words there.
  return l + tail + "\r\n";
}

// Six lines, counting the two blank ones. The line counts expected below start from this 6, so a
// change here has to be made there too.
const std::string kHead =
    "Crossdating report of the site\r\n\r\nPART 7:  Descriptive statistics\r\n\r\n"
    "Seq Series  First  Last   Year   ...   Corr    ...   Sens\r\n---- -------- ----\r\n";

// The report text becomes the file of kReportUnit in memory, so no test touches the disk. The
// keyboard stream stays empty, since reading a report asks nothing here. Each test calls run once.
struct Report {
  std::ostringstream out;
  std::istringstream in;
  console::Console con{out, in};
  SeriesTable rows;
  LogLines log;
  explicit Report(const std::string& text) { con.unit(kReportUnit).file = console::LineFile::from_text(text); }
  // The name is padded to 20 columns, and the blanks show in the log line.
  ReportResult run() { return RDPT7(con, log, kReportUnit, console::fixed("site.out", 20), rows); }
};

TEST(Report, ReadsEverySeriesInStep) {
  std::string text = kHead;
  for (int i = 1; i <= 25; ++i)
    text += series_line(i, "S" + std::to_string(i), 1500 + i, 1900 + 2 * i, "  .612", " .345");
  // This is a well-formed series line numbered 26; the words in its tail are what end the table.
  // The line after it is not read, which the count 6 + 25 + 1 confirms.
  text += series_line(26, "Total or", 1501, 1950, "  .600", " .300", "  Total or mean:");
  text += "More text after the table\r\n";
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 25);
  EXPECT_EQ(r.first, 1501);
  EXPECT_EQ(r.last, 1950);
  int rings = 0;
  // Series i runs from 1500 + i to 1900 + 2i, which is 401 + i rings counting both end years. The
  // 450 years of the total line must not be added.
  for (int i = 1; i <= 25; ++i) rings += 401 + i;
  EXPECT_EQ(r.rings, rings);
  EXPECT_EQ(r.lines_read, 6 + 25 + 1);
  EXPECT_EQ(rep.out.str(), "Reading MERIDAX output file \r\n     32 lines read from MERIDAX output");
  ASSERT_EQ(rep.log.lines.size(), 1u);
  EXPECT_EQ(rep.log.lines[0], "MERIDAX output file:         site.out            ");
  EXPECT_EQ(rep.rows[3].id, "S3      ");
  EXPECT_FLOAT_EQ(rep.rows[3].corr, 0.612f);
  EXPECT_FLOAT_EQ(rep.rows[3].sens, 0.345f);
  // The total line is stored in the row of its number but not counted.
  EXPECT_EQ(rep.rows[26].first, 1501);
}

TEST(Report, GapInTheNumbersWarnsAndKeepsTheRow) {
  std::string text = kHead + series_line(1, "A", 1600, 1700, "  .5", " .2") +
                     series_line(2, "B", 1610, 1700, " -.123", " .2") + series_line(4, "D", 1620, 1750, "  .4", " .3");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 3);
  // The warning gives the number read, 4, and the series counted before it, 2. The row is still
  // stored under its own number, so row 3 stays empty and the count goes to 3.
  EXPECT_NE(rep.out.str().find("\r\n>> MERIDAX read, count    4    2"), std::string::npos);
  EXPECT_EQ(rep.rows[3].length, 0);
  EXPECT_EQ(rep.rows[4].id, "D       ");
  EXPECT_FLOAT_EQ(rep.rows[2].corr, -0.123f);
  EXPECT_EQ(r.last, 1750);
}

// Without an accepted heading the table never starts: the sound series line is read, making two
// lines, but it is not taken.
TEST(Report, PartSevenMustLieInTheFirstTwentyColumns) {
  std::string text = "              PART 7: too far right\r\n" + series_line(1, "A", 1600, 1700, "  .5", " .2");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 0);
  EXPECT_EQ(r.lines_read, 2);
}

TEST(Report, LinesThatAreNotSeriesAreSkippedSilently) {
  std::string text = kHead + "ABCD heading with letters\r\n" + "   0 zero is not a series\r\n" +
                     series_line(1, "A", 1600, 1700, "  .5", " .2") + "   2 B       16x0 1700    101\r\n" +
                     series_line(2, "E", 1600, 1700, "  1E-1", " .2") +
                     series_line(2, "S", 1600, 1700, "  .5", "  - ") + series_line(2, "B", 1600, 1700, "  .5", " .2");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 2);
  EXPECT_EQ(rep.out.str().find(">>"), std::string::npos);
  EXPECT_EQ(r.lines_read, 6 + 7);
  EXPECT_EQ(rep.rows[2].id, "B       ");
}

// The words alone do not end the table. This line has no sequence number or years, so it is passed
// over and series 2 is still read.
TEST(Report, TotalLineThatIsNotASeriesLineDoesNotEndTheTable) {
  std::string text = kHead + series_line(1, "A", 1600, 1700, "  .5", " .2") + "     Total or mean:  \r\n" +
                     series_line(2, "B", 1600, 1800, "  .5", " .2");
  Report rep(text);
  EXPECT_EQ(rep.run().series, 2);
}

// The limit applies to the row number and not to how many were read: 600 is stored although it is
// the first series, and 601 has no row to go to.
TEST(Report, SequenceNumbersBeyondTheTableAreSkippedWithAWarning) {
  std::string text =
      kHead + series_line(600, "LAST", 1600, 1700, "  .5", " .2") + series_line(601, "OVER", 1600, 1700, "  .5", " .2");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 1);
  EXPECT_EQ(rep.rows[600].id, "LAST    ");
  EXPECT_NE(rep.out.str().find("\r\n>> MERIDAX series  601 is beyond the 600 series of the program; skipped"),
            std::string::npos);
}

TEST(Report, FullTableEndsAtItsTotalLineWithoutAWarning) {
  // 600 series: the total line after them carries the number 601.
  std::string text = kHead;
  for (int i = 1; i <= 600; ++i) text += series_line(i, "S" + std::to_string(i), 1600, 1700, "  .5", " .2");
  text += series_line(601, "", 1600, 1700, "  .5", " .2", "  Total or mean:");
  // If reading went on past the total line, this row would overwrite row 1 and make 602 lines
  // after the head.
  text += series_line(1, "LATER", 1000, 1100, "  .5", " .2");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 600);
  EXPECT_EQ(r.lines_read, 6 + 601);
  EXPECT_EQ(rep.out.str().find(">>"), std::string::npos) << rep.out.str();
  EXPECT_EQ(rep.rows[1].id, "S1      ");
}

// 601 rows whose numbers stay within 600 (one number given twice): the
// table is full after 600 rows, so the last one is skipped aloud and the
// count stays at 600.
TEST(Report, SixHundredAndFirstRowWithANumberInRangeIsSkipped) {
  std::string text = kHead;
  for (int i = 1; i <= 600; ++i) text += series_line(i, "S" + std::to_string(i), 1600, 1700, "  .5", " .2");
  // Had this row been taken, it would show everywhere: 901 more rings, first year 1000, last year
  // 1900 and another identifier in row 600.
  text += series_line(600, "AGAIN", 1000, 1900, "  .9", " .9");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 600);
  EXPECT_EQ(r.rings, 600 * 101);
  EXPECT_EQ(r.first, 1600);
  EXPECT_EQ(r.last, 1700);
  EXPECT_EQ(rep.rows[600].id, "S600    ");
  const std::string screen = rep.out.str();
  // After 600 series the number due is 601, so a second 600 is reported as out of step as well as
  // skipped.
  EXPECT_NE(screen.find("\r\n>> MERIDAX read, count  600  600"), std::string::npos);
  EXPECT_NE(screen.find("\r\n>> MERIDAX series  600 is beyond the 600 series of the program; skipped"),
            std::string::npos)
      << screen;
}

// A report far beyond the table: the first ten skipped rows are named, the
// rest counted in one line, and nothing more is said of them.
TEST(Report, SkippedRowsPastTheFirstTenAreCountedInOneLine) {
  std::string text = kHead;
  for (int i = 1; i <= 625; ++i) text += series_line(i, "S" + std::to_string(i), 1600, 1700, "  .5", " .2");
  Report rep(text);
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 600);
  const std::string screen = rep.out.str();
  std::string warnings;
  for (int i = 601; i <= 610; ++i) {
    // The count stays at 600 once the table is full. Row 601 is the number due and gets one
    // warning; from 602 on each named row is also out of step and gets two.
    if (i > 601) warnings += "\r\n>> MERIDAX read, count  " + std::to_string(i) + "  600";
    warnings += "\r\n>> MERIDAX series  " + std::to_string(i) + " is beyond the 600 series of the program; skipped";
  }
  // Rows 601 to 625 are 25 skipped rows; ten are named, which leaves 15.
  warnings += "\r\n>> 15 more MERIDAX series beyond the 600 series of the program were skipped\r\n";
  EXPECT_NE(screen.find(warnings), std::string::npos) << screen;
  // The closing line count is 6 + 625 = 631, so "611" could come only from a row that should not
  // be named.
  EXPECT_EQ(screen.find("611"), std::string::npos) << screen;
}

// Rows out of step whose fields cannot be read share the cap: ten named
// as before, the rest in one count line; ten or fewer read as they always did.
TEST(Report, UnreadableRowsPastTheFirstTenAreCountedInOneLine) {
  // Number 36 after 34 series is out of step, which is why these rows are reported where
  // unreadable rows in step are passed over.
  const std::string bad = "  36 CAMxxx   xxxx xxxx    xxx       x       x  .xxx   x.xx   x.xx    .xxx\r\n";
  struct Case {
    int rows;
    std::string tail;
  };
  // The three cases stand at the cap, one past it and well past it: 10 rows add no count line, 11
  // leave 1 to count and 25 leave 15.
  for (const Case& c : {Case{10, ""}, Case{11, "\r\n>> 1 more MERIDAX rows that could not be read were skipped"},
                        Case{25, "\r\n>> 15 more MERIDAX rows that could not be read were skipped"}}) {
    std::string text = kHead;
    for (int i = 1; i <= 34; ++i) text += series_line(i, "S" + std::to_string(i), 1600, 1700, "  .5", " .2");
    for (int i = 0; i < c.rows; ++i) text += bad;
    text += series_line(35, "", 1600, 1700, "  .5", " .2", "  Total or mean:");
    Report rep(text);
    ReportResult r = rep.run();
    EXPECT_EQ(r.series, 34);
    // The whole screen is compared, so an extra or misplaced line fails as surely as a lacking
    // one.
    std::string screen = "Reading MERIDAX output file ";
    for (int i = 0; i < 10; ++i) screen += "\r\n>> MERIDAX read, count   36   34";
    screen += c.tail + "\r\n" + format_int(6 + 34 + c.rows + 1, 7) + " lines read from MERIDAX output";
    EXPECT_EQ(rep.out.str(), screen) << c.rows;
  }
}

TEST(Report, NoPartSevenReadsToTheEnd) {
  Report rep("just\r\nsome\r\ntext\r\n");
  ReportResult r = rep.run();
  EXPECT_EQ(r.series, 0);
  EXPECT_EQ(r.lines_read, 3);
  // With no series read, first and last keep their starting values, set so far apart that a real
  // year replaces either.
  EXPECT_EQ(r.first, 32000);
  EXPECT_EQ(r.last, -32000);
}

}  // namespace
}  // namespace velmar::selection
