// The time-span scan on small data files held in scratch files.
#include "selection/scan.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafiles/dispatch.hpp"
#include "format/text.hpp"
#include "selection/units.hpp"
#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

using testing::LogLines;

// A measurement series of ten values from a year ending in 0, then its end marker.
std::string measured(const std::string& id, int first) {
  std::string id8 = console::fixed(id, 8);
  std::string line = id8 + console::format_int(first, 4);
  // Six columns a value. The end marker 999 makes these hundredths, so 100 is read as 1.0.
  for (int k = 0; k < 10; ++k) line += "   100";
  return line + "\r\n" + id8 + console::format_int(first + 10, 4) + "   999\r\n";
}

// A data file held in memory on kDataUnit, with what SPNSCN needs to scan it. The file and its
// format code must both be on the unit before run, because the reader goes by them.
struct Scan {
  std::ostringstream out;
  std::istringstream in;
  console::Console con{out, in};
  SeriesTable rows;
  datafiles::ValueBuffer values;
  LogLines log;

  explicit Scan(const std::string& text, char code = 'M') {
    con.unit(kDataUnit).file = console::LineFile::from_text(text);
    con.unit(kDataUnit).format_code = code;
  }
  // Without warn the scan is given no log, which silences its warnings on the screen too. The
  // limit most is the number of series to take, and kept, if given, receives their values.
  ScanResult run(bool warn = true, int most = kMaxSeries, KeptSeries* kept = nullptr) {
    // SPNSCN gets its series through this call, so it depends on the unit's format code only by
    // way of read_unit_series.
    auto read = [this](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& v, datafiles::MendedTally* tally) {
      datafiles::read_unit_series(con, kDataUnit, rec, v, tally);
    };
    return SPNSCN(con.screen, con.file(kDataUnit), read, rows, values, warn ? &log : nullptr, most, kept);
  }
};

TEST(Scan, FillsTheTableAndCountsOverOneLine) {
  std::string text = "Site title line of the measurement file\r\n";
  // The first years go round 1610, 1620, 1600, so ten-year series span 1600 to 1629, and 12 of
  // them make 120 rings. Series 12 starts in 1600, as 12 % 3 is 0.
  for (int i = 1; i <= 12; ++i) text += measured("S" + std::to_string(i), 1600 + 10 * (i % 3));
  Scan s(text);
  ScanResult r = s.run();
  EXPECT_EQ(r.series, 12);
  EXPECT_EQ(r.first, 1600);
  EXPECT_EQ(r.last, 1629);
  EXPECT_EQ(r.span, 30);
  EXPECT_EQ(r.rings, 120);
  EXPECT_EQ(s.rows[12].id, "S12     ");
  EXPECT_EQ(s.rows[12].first, 1600);
  EXPECT_EQ(s.rows[12].last, 1609);
  EXPECT_EQ(s.rows[12].length, 10);
  // The running count appears every five series, and a bare carriage return writes each over the
  // last, so the final total takes the same screen line.
  EXPECT_EQ(s.out.str(), "Finding time spans\r\n\r    5 series\r   10 series\r   12 series in file");
  EXPECT_TRUE(s.log.lines.empty());
}

// The figures computed from the series take them from the scan: each
// series whole, in order, and nothing of the read that delivered none.
TEST(Scan, KeepsTheSeriesItReadsWhenAsked) {
  const std::string text =
      measured("AAA", 1600) + "BBB     1650   150   250   999\r\n" + "CCC     1600   999\r\n" + measured("DDD", 1700);
  Scan s(text);
  KeptSeries kept;
  // CCC has an end marker and no values. It is not counted and ends the reading, so DDD is not
  // reached.
  ASSERT_EQ(s.run(true, kMaxSeries, &kept).series, 2);
  ASSERT_EQ(kept.series.size(), 2u);
  EXPECT_EQ(kept.series[0].first, 1600);
  EXPECT_EQ(kept.series[0].values, std::vector<float>(10, 1.0f));
  EXPECT_EQ(kept.series[1].first, 1650);
  // 150 and 250 in hundredths; the end marker is not among the values.
  EXPECT_EQ(kept.series[1].values, (std::vector<float>{1.5f, 2.5f}));
  // One entry for each series kept, so it has to stay in step with kept.series.
  EXPECT_EQ(kept.said.size(), 2u);
}

TEST(Scan, EmptyFileGivesTheEmptySpan) {
  Scan s("", 'C');
  ScanResult r = s.run();
  EXPECT_EQ(r.series, 0);
  EXPECT_EQ(r.rings, 0);
  EXPECT_EQ(r.first, 32000);
  EXPECT_EQ(r.last, -32000);
  // Last minus first plus one on the starting values: -32000 - 32000 + 1 = -63999. A caller has to
  // look at the series count before using the span.
  EXPECT_EQ(r.span, -63999);
  EXPECT_NE(s.out.str().find("\r    0 series in file"), std::string::npos);
}

TEST(Scan, EndMarkerFirstStopsReadingAndSaysWhere) {
  std::string text = measured("AAA", 1600) + "BBB     1600   999\r\n" + measured("CCC", 1700);
  Scan s(text);
  ScanResult r = s.run();
  EXPECT_EQ(r.series, 1);
  EXPECT_NE(s.out.str().find("\r\n>> Reading stopped at line      3 of the data file; the lines after it are not used"),
            std::string::npos)
      << s.out.str();
  ASSERT_EQ(s.log.lines.size(), 1u);
  EXPECT_EQ(s.log.lines[0], ">> Reading stopped at line      3 of the data file; the lines after it are not used");
}

TEST(Scan, AScanWithoutAWarningSinkWarnsNowhere) {
  Scan s(measured("AAA", 1600) + "BBB     1600   999\r\n" + measured("CCC", 1700));
  EXPECT_EQ(s.run(false).series, 1);
  EXPECT_EQ(s.out.str().find(">>"), std::string::npos) << s.out.str();
  EXPECT_TRUE(s.log.lines.empty());
}

// A data line: identifier in columns 1-8, year in 9-12, then the fields.
std::string decade(const std::string& id, int year, const std::vector<int>& fields, const std::string& rest = "") {
  // Each field is six columns wide, and rest follows the last one unpadded, so a test can put text
  // where a number belongs.
  std::string line = console::fixed(id, 8) + console::format_int(year, 4);
  for (int f : fields) line += console::format_int(f, 6);
  return line + rest + "\r\n";
}

TEST(Scan, WhatReadingMendedIsSaidOncePerKindBeforeTheStop) {
  const std::vector<int> ten(10, 150);
  std::string text = "Site title line of the measurement file\r\n";
  // A's end marker is -9999, which makes it a series in thousandths. There -999 is not an end but
  // a missing ring, and the 999 on the next line is an ordinary value, 0.999.
  text += decade("A", 1600, {100, -999, 200, 200, 200, 200, 200, 200, 200, 200});  // line 2
  text += decade("A", 1610, {100, 999, 300, 300, 300, 300, 300, 300, 300, 300});   // 3
  text += decade("A", 1620, {300, -9999});                                         // 4
  text += decade("B", 1600, ten);                                                  // 5
  text += decade("B", 1620, ten);                                                  // 6: a decade left out
  text += decade("B", 1630, {100}, "   NaN");                                      // 7: not a data line
  text += decade("B", 1640, ten);                                                  // 8
  text += decade("C", 1600, {100, 999});                                           // 9: B had no end marker
  text += decade("D", 1600, {999});                                                // 10: ends the reading
  text += decade("E", 1600, {100, 999});
  Scan s(text);
  ScanResult r = s.run();
  EXPECT_EQ(r.series, 3);
  const std::vector<std::string> log{
      ">>      1 missing rings inside series (end markers) read as 0; first at line      2",
      ">>      1 values 999 in thousandths series read as 0.999; first at line      3",
      ">>      1 series without an end marker before another identifier; first at line      9",
      ">>      2 lines out of decade order placed by their own year; first at line      6",
      ">>      1 lines inside series could not be read and were skipped; first at line      7",
      ">> Reading stopped at line     10 of the data file; the lines after it are not used"};
  EXPECT_EQ(s.log.lines, log);
  std::string screen = "\r    3 series in file";
  for (const std::string& l : log) screen += "\r\n" + l;  // the blank is carriage control
  EXPECT_NE(s.out.str().find(screen), std::string::npos) << s.out.str();
}

TEST(Scan, TheNewFileScanSaysNothingOfWhatReadingMended) {
  // The -999 inside this series is mended as in the test above, but with no log the scan has
  // nowhere to tell it.
  Scan s(decade("A", 1600, {100, -999, 200}) + decade("A", 1610, {300, 999}));
  EXPECT_EQ(s.run(false).series, 1);
  EXPECT_EQ(s.out.str().find(">>"), std::string::npos) << s.out.str();
}

TEST(Scan, FileThatSimplyEndsGivesNoWarning) {
  // Blank lines after the last end marker hold no series, yet they do not count as a stop.
  Scan s(measured("AAA", 1600) + "\r\n   \r\n");
  s.run();
  EXPECT_TRUE(s.log.lines.empty());
  EXPECT_EQ(s.out.str().find(">>"), std::string::npos);
}

TEST(Scan, OnlySixHundredSeriesAreRead) {
  std::string text;
  for (int i = 1; i <= 601; ++i) text += measured("S" + std::to_string(i), 1600);
  Scan s(text);
  ScanResult r = s.run();
  EXPECT_EQ(r.series, 600);
  EXPECT_EQ(r.rings, 6000);
  // The warning follows the final count on the screen. The log also gets a second line naming the
  // command that takes the file whole.
  EXPECT_NE(s.out.str().find("  600 series in file\r\n>> Only the first 600 series of the data file are used"),
            std::string::npos);
  ASSERT_EQ(s.log.lines.size(), 2u);
  EXPECT_EQ(s.log.lines[0], ">> Only the first 600 series of the data file are used");
  EXPECT_EQ(s.log.lines[1], ">> velmar select takes the file whole");
}

TEST(Scan, ARunThatTakesTheFileWholeReadsEverySeriesWithoutAWord) {
  std::string text;
  for (int i = 1; i <= 1001; ++i) text += measured("S" + std::to_string(i), 1600 + 10 * (i % 7));
  Scan s(text);
  ScanResult r = s.run(true, Capacities::whole().series);
  EXPECT_EQ(r.series, 1001);
  EXPECT_EQ(r.rings, 10010);
  EXPECT_FALSE(r.more_than_capacity);
  EXPECT_TRUE(s.log.lines.empty());
  // The table has to grow with the scan, since a row past kMaxSeries is written here.
  ASSERT_GE(s.rows.size(), 1001);
  EXPECT_EQ(s.rows[1001].id, "S1001   ");
  // 1001 is 7 * 143, so the last series starts in 1600.
  EXPECT_EQ(s.rows[1001].first, 1600 + 10 * (1001 % 7));
}

TEST(Scan, WhatFollowsTheSixHundredthSeriesIsNeverRead) {
  // Thirty text lines would end the run if they were read as a series.
  std::string text;
  for (int i = 1; i <= 600; ++i) text += measured("S" + std::to_string(i), 1600);
  // The scan stops at its limit without trying another read. That text still follows is enough for
  // the warning, whether or not it is a series.
  for (int i = 0; i < 30; ++i) text += "a note after the last series of the file\r\n";
  Scan s(text);
  EXPECT_EQ(s.run().series, 600);
  ASSERT_EQ(s.log.lines.size(), 2u);
  EXPECT_EQ(s.log.lines[0], ">> Only the first 600 series of the data file are used");
}

// The boundary of the warning: the limit is reached, but nothing follows it in the file.
TEST(Scan, ExactlySixHundredSeriesGiveNoWarning) {
  std::string text;
  for (int i = 1; i <= 600; ++i) text += measured("S" + std::to_string(i), 1600);
  Scan s(text);
  EXPECT_EQ(s.run().series, 600);
  EXPECT_TRUE(s.log.lines.empty());
}

TEST(Scan, UnreadableCodeRingsTheBellAndReadsNothing) {
  // A file confirmed as meteorological: the dialogue is shown again.
  Scan s(measured("AAA", 1600), 'T');
  // The empty line answers the dialogue with Enter. It must be in place before run, as the input
  // is empty until then.
  s.in.str("\n");
  ScanResult r = s.run();
  // The dialogue leaves the unit with code M, but this scan does not start over with it: it
  // returns no series, and reading the file takes another scan.
  EXPECT_EQ(r.series, 0);
  EXPECT_NE(s.out.str().find("\r\n\a"), std::string::npos);
  EXPECT_NE(s.out.str().find("___First  8 lines___"), std::string::npos);
  EXPECT_EQ(s.con.unit(kDataUnit).format_code, 'M');
  // The bell and the dialogue are the only report: no line was read.
  EXPECT_EQ(s.out.str().find("Reading stopped"), std::string::npos) << s.out.str();
  EXPECT_TRUE(s.log.lines.empty());
}

}  // namespace
}  // namespace velmar::selection
