// DATR and TRRW on small fixtures: the layout rules, the markers, the
// hand-over between the readers and what happens on bad or short input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "files/stop.hpp"
#include "format/layout.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::lines;
using testing::read_all;
using testing::Series;
using testing::TestDiagnostics;
using testing::text_file;

// A compact header as the writer lays it out, with "~" in column tilde.
std::string header(int n, int year, std::string_view id, int e, std::string_view fmt, int tilde = 80) {
  // The length takes columns 1-8, "=N" 9-10, the year 11-18 and "=I " 19-21, so the identifier
  // starts in column 22. The noise cases below spoil single columns and count on these positions.
  std::string line = console::format_int(n, 8) + "=N" + console::format_int(year, 8) + "=I " + std::string(id);
  // The right-hand part is placed from the tilde: padding to tilde - 12 leaves three columns for
  // the exponent and eight for the format just before the "~". With tilde 80 that is 69-71 and
  // 72-79, with the "~" itself in column 80.
  line = console::fixed(line, tilde - 12) + console::format_int(e, 3) + console::fixed(fmt, 8) + "~";
  return line;
}

// A measurement data line: id in 1-8, year in 9-12, fields of 6 from 13.
std::string mr(std::string_view id, int year, const std::vector<int>& fields) {
  // Four columns hold years from -999 to 9999, so the tests with earlier years write their lines
  // out by hand.
  std::string line = console::fixed(id, 8) + console::format_int(year, 4);
  for (int f : fields) line += console::format_int(f, 6);
  return line;
}

// Overwrites one character to spoil a single field. The column counts from 1, as in the layout
// rules, and must lie within the line because the index is not checked.
std::string with(std::string line, int column, char c) {
  line[static_cast<std::size_t>(column - 1)] = c;
  return line;
}

// An index data line: id in 1-6, year in 7-10, pairs of index(4) count(3).
std::string ir(std::string_view id, int year, const std::vector<int>& indices) {
  std::string line = console::fixed(id, 6) + console::format_int(year, 4);
  // An index of 9990 or more marks a year without a value and gets count 0; other pairs get count
  // 5. Ten pairs make a line of 10 + 10 * 7 = 80 characters.
  for (int x : indices) line += console::format_int(x, 4) + console::format_int(x >= 9990 ? 0 : 5, 3);
  return line;
}

// What one reader call left behind: the record as returned and its values copied out of the
// buffer, so value 1 of the series is values[0] here.
struct Read {
  SeriesRecord rec;
  std::vector<float> values;
};

// Runs DATR once on a record that still holds an earlier identifier and year. Because of these
// leftovers, expect_no_series can tell a reader that clears the record from one that merely leaves
// it alone.
Read datr(TestDiagnostics& t, console::LineSource& file) {
  Read r;
  r.rec.id = "PREVIOUS";
  r.rec.first_year = 1234;
  ValueBuffer values(-1.0f);
  DATR(t, file, r.rec, values);
  // The buffer counts from 1. A length of 0 or less copies nothing, so callers may use this on a
  // call that found no series.
  for (int k = 1; k <= r.rec.length; ++k) r.values.push_back(values[k]);
  return r;
}

// The same for TRRW, whose line layout is chosen by mode. The file keeps its position between
// calls, so repeated calls walk through its series.
Read trrw(TestDiagnostics& t, console::LineSource& file, DecadeLayout mode) {
  Read r;
  r.rec.id = "PREVIOUS";
  r.rec.first_year = 1234;
  ValueBuffer values(-1.0f);
  TRRW(t, file, r.rec, values, mode);
  for (int k = 1; k <= r.rec.length; ++k) r.values.push_back(values[k]);
  return r;
}

// The size check is an ASSERT because the loop indexes both vectors. It leaves only this helper,
// so the calling test goes on after a mismatch.
void expect_values(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i + 1;
}

// The end is any length below 1, not just 0, since a compact header with a negative length hands
// that number back. The identifier must be eight blanks and the year 0, whatever the record held
// before.
void expect_no_series(const Read& r) {
  EXPECT_LT(r.rec.length, 1);
  EXPECT_EQ(r.rec.id, "        ");
  EXPECT_EQ(r.rec.first_year, 0);
}

// The screen shows a record without its carriage-control blank.
const std::string kEof = ">> Sbr DATR:  EOF unexpected";
const std::string kBad = ">> Sbr DATR:  Read error";

// ---- DATR ----

TEST(Datr, TextOnlyFileEndsAtOnceWithoutAWord) {
  // Lines without a header are passed over until the file runs out. That is the normal end, so
  // nothing may be printed, unlike an end inside a series.
  TestDiagnostics t;
  auto f = text_file("Site text\r\nmore text, no header\r\n\r\nx\r\n");
  expect_no_series(datr(t, *f));
  EXPECT_EQ(t.out, "");
}

// One file with a single readable series. The identifier is given padded to 8 characters, as the
// reader returns it, and the values are given after scaling by the header's exponent.
struct CompactCase {
  const char* name;
  std::vector<std::string> file;
  std::string id;
  int first;
  std::vector<float> values;
};

class CompactHeaders : public ::testing::TestWithParam<CompactCase> {};

// Reads the one series of the case without any message, then calls the reader again to show that
// it consumed the series to its end and finds nothing more.
TEST_P(CompactHeaders, Read) {
  const CompactCase& c = GetParam();
  TestDiagnostics t;
  auto f = text_file(lines(c.file));
  Read r = datr(t, *f);
  EXPECT_EQ(r.rec.id, c.id);
  EXPECT_EQ(r.rec.first_year, c.first);
  expect_values(r.values, c.values);
  EXPECT_EQ(t.out, "");
  expect_no_series(datr(t, *f));
}

// In "AsWritten" the format F3.0 cuts "123 45250" into 123, 45 and 250, and exponent -2 turns them
// into 1.23, 0.45 and 2.5. In "OverLines" the format allows two values a line, so five values take
// three lines. The spoiled headers in "SkipsNoise" have an X in the last column of the length, the
// year and the exponent.
INSTANTIATE_TEST_SUITE_P(
    Datr, CompactHeaders,
    ::testing::Values(
        CompactCase{"AsWritten",
                    {header(3, 1950, "ABC1", -2, "(26F3.0)"), "123 45250"},
                    "ABC1    ",
                    1950,
                    {1.23f, 0.45f, 2.5f}},
        // fields found from the "~" in column 60: exponent 49-51, format 52-59
        CompactCase{"TildeInColumn60",
                    {header(3, 1950, "SHORT", -1, "(40F2.0)", 60), " 1 2 3"},
                    "SHORT   ",
                    1950,
                    {0.1f, 0.2f, 0.3f}},
        CompactCase{"ThousandthsInFourColumns",
                    {header(2, 1900, "T4", -3, "(20F4.0)"), "1234 -56"},
                    "T4      ",
                    1900,
                    {1.234f, -0.056f}},
        // a written point is honoured
        CompactCase{"WrittenPoint", {header(2, 1900, "P", 0, "(20F4.0)"), " 1.5 2.2"}, "P       ", 1900, {1.5f, 2.2f}},
        // values run over lines, count per line from the format
        CompactCase{"OverLines",
                    {header(5, -20, "NEG", 0, "(2F3.0)"), "  1  2", "  3  4", "  5"},
                    "NEG     ",
                    -20,
                    {1, 2, 3, 4, 5}},
        // identifiers longer than 8 keep their first 8 characters
        CompactCase{"LongIdentifier", {header(1, 1, "ABCDEFGHIJK", 0, "(80F1.0)"), "7"}, "ABCDEFGH", 1, {7}},
        // an "@" header: format rebuilt from its columns, exponent 0
        CompactCase{"OlderHeader",
                    {console::fixed("       2=N    1950=I OLD", 72) + "(26I 3)@", "  8 12"},
                    "OLD     ",
                    1950,
                    {8, 12}},
        // only the first 80 characters count: the "~" in column 80 makes the header
        CompactCase{
            "LongLineCut", {header(1, 2000, "CUT", 0, "(80F1.0)") + " trailing junk", "4"}, "CUT     ", 2000, {4}},
        // lines that carry no series are passed over on the way to a header
        CompactCase{
            "SkipsNoise",
            {"~", "short=N=I~", "no equals at all, but a tilde ~", "   1=N only one equals sign   ~",
             with(header(1, 1950, "BADN", 0, "(80F1.0)"), 8, 'X'),
             with(header(1, 1950, "BADY", 0, "(80F1.0)"), 18, 'X'),
             with(header(1, 1950, "BADE", 0, "(80F1.0)"), 71, 'X'),
             // no room for a length before the first "="
             with(header(1, 1950, "NOROOM", 0, "(80F1.0)"), 1, '='), header(1, 1990, "GOOD", 0, "(80F1.0)"), "9"},
            "GOOD    ",
            1990,
            {9}}),
    [](const auto& p) { return std::string(p.param.name); });

// A "|" in column 1 opens a free-form header: identifier in 2-9, length in 10-17, year in 18-25.
// Values are then taken one by one, split at blanks or commas, and run over line ends until the
// length is reached; here five come from each line.
TEST(Datr, FreeFormHeader) {
  TestDiagnostics t;
  auto f = text_file(lines({"|ABC12345      10    1950", "1 2.5 3,4 5", " 6 7 8 9 10"}));
  Read r = datr(t, *f);
  EXPECT_EQ(r.rec.id, "ABC12345");
  EXPECT_EQ(r.rec.first_year, 1950);
  expect_values(r.values, {1, 2.5f, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(t.out, "");
}

// A free-form length of 0 does not end the file as it does in a compact header; the search goes on
// to the next header. The 1.5 after the year on the header line is already the first of the three
// values.
TEST(Datr, FreeFormValuesMayStartOnTheHeaderLineAndLengthZeroIsPassedOver) {
  TestDiagnostics t;
  auto f = text_file(lines({"|EMPTY          0    1950", "|NEXT           3      -5 1.5", "2 3"}));
  Read r = datr(t, *f);
  EXPECT_EQ(r.rec.id, "NEXT    ");
  EXPECT_EQ(r.rec.first_year, -5);
  expect_values(r.values, {1.5f, 2, 3});
}

// The length comes back as it stands in the header, 0 or -3, while identifier and year are
// cleared. A sound series follows in the file to show that the reader ends here by rule and not
// because the lines ran out.
TEST(Datr, CompactHeaderOfLengthZeroOrLessEndsTheFile) {
  for (int n : {0, -3}) {
    TestDiagnostics t;
    auto f = text_file(lines({header(n, 1950, "ZERO", 0, "(80F1.0)"), header(1, 1950, "AFTER", 0, "(80F1.0)"), "1"}));
    Read r = datr(t, *f);
    EXPECT_EQ(r.rec.length, n);
    EXPECT_EQ(r.rec.id, "        ");
    EXPECT_EQ(r.rec.first_year, 0);
    EXPECT_EQ(t.out, "");
  }
}

// One series that breaks off before its promised length, with the message it causes. The two
// messages tell a file that ran out from a field that could not be read.
struct CutShort {
  const char* name;
  std::vector<std::string> file;
  std::string message;
  std::vector<float> values;  // the header's length of them
};

class CutShortSeries : public ::testing::TestWithParam<CutShort> {};

// The header's length comes back with a message; values past the failure
// are 0 and those before it carry the scale.
TEST_P(CutShortSeries, ReturnsTheHeaderLength) {
  // A cut series still counts as a series: the values vector is as long as the header says, not as
  // long as the data. In "EndOfFile" two of four values arrive, giving 1.23, 0.45, 0, 0.
  const CutShort& c = GetParam();
  TestDiagnostics t;
  auto f = text_file(lines(c.file));
  Read r = datr(t, *f);
  EXPECT_EQ(t.out, c.message);
  expect_values(r.values, c.values);
}

// In "UnreadableField" the second field is " x5"; the sound fields 250 and 1 behind it are dropped
// as well. In "NextHeaderTooEarly" the second value is looked for in the next header, whose first
// ten columns "       1=N" are no number. "BadValueFormat" has an X where the F belongs, so no
// value is read.
INSTANTIATE_TEST_SUITE_P(
    Datr, CutShortSeries,
    ::testing::Values(
        CutShort{"EndOfFile", {header(4, 1950, "A", -2, "(2F3.0)"), "123 45"}, kEof, {1.23f, 0.45f, 0, 0}},
        CutShort{"UnreadableField", {header(4, 1950, "A", -2, "(26F3.0)"), "123 x5250  1"}, kBad, {1.23f, 0, 0, 0}},
        CutShort{"NextHeaderTooEarly",
                 {header(3, 1950, "A", 0, "(1F10.0)"), "         1", header(1, 1951, "B", 0, "(1F10.0)")},
                 kBad,
                 {1, 0, 0}},
        CutShort{"BadValueFormat", {header(2, 1950, "A", 0, "(26X3.0)"), "  1  2"}, kBad, {0, 0}},
        CutShort{"FreeFormEndOfFile", {"|FREE           3    1950 1 2"}, kEof, {1, 2, 0}},
        CutShort{"FreeFormBadNumber", {"|FREE           3    1950 1 two 3"}, kBad, {1, 0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

// The first call has used up the file, so the second finds no series. The output must still be the
// one message of the first call: the second end is silent.
TEST(Datr, AfterACutShortSeriesTheNextCallEnds) {
  TestDiagnostics t;
  auto f = text_file(lines({header(4, 1950, "A", -2, "(2F3.0)"), "123 45"}));
  Read r = datr(t, *f);
  EXPECT_EQ(r.rec.length, 4);
  expect_no_series(datr(t, *f));
  EXPECT_EQ(t.out, kEof);
}

TEST(Datr, SeriesBeyondTheBufferStopsTheRun) {
  // Both header kinds must stop at 4097. The file holds only 80 digits, so the stop has to come
  // from the length in the header and not from counting values. The leading blanks of the
  // identifier survive in the message, hence the three blanks before BIG1.
  for (const std::string& h : {header(4097, 1, "  BIG1 ", 0, "(80F1.0)"), std::string("|  BIG1      4097       1")}) {
    TestDiagnostics t;
    auto f = text_file(lines({h, std::string(80, '1')}));
    SeriesRecord rec;
    ValueBuffer values;
    try {
      DATR(t, *f, rec, values);
      FAIL() << "no stop for " << h;
    } catch (const console::Stop& s) {
      EXPECT_EQ(s.message, " >> Series   BIG1 has more than 4096 values, the capacity of the program");
    }
  }
}

TEST(Datr, ExactlyTheBufferIsRead) {
  TestDiagnostics t;
  std::vector<std::string> file{header(4096, 1, "FULL", 0, "(80F1.0)")};
  // 4096 / 80 is 51, and 51 lines hold 4080 values. One more line supplies the last 16, so 52
  // lines are written and the rest of the last one goes unused.
  for (int i = 0; i < 4096 / 80 + 1; ++i) file.push_back(std::string(80, '3'));
  auto f = text_file(lines(file));
  Read r = datr(t, *f);
  ASSERT_EQ(r.rec.length, 4096);
  EXPECT_FLOAT_EQ(r.values.back(), 3.0f);
}

// ---- TRRW ----

TEST(Trrw, MeasurementSeriesFromMidDecade) {
  const std::string first = mr("ABC01", 1596, {101, 102, 103, 104});
  for (int marker : {999, -9999}) {
    TestDiagnostics t;
    auto f = text_file(lines({first, mr("ABC01", 1600, {105, marker, 777})}));
    Read r = trrw(t, *f, DecadeLayout::Measurement);
    EXPECT_EQ(r.rec.id, "ABC01   ");
    EXPECT_EQ(r.rec.first_year, 1596);
    const float s = marker == 999 ? 1.0f : 0.1f;
    expect_values(r.values, {1.01f * s, 1.02f * s, 1.03f * s, 1.04f * s, 1.05f * s});
    expect_no_series(trrw(t, *f, DecadeLayout::Measurement));
    EXPECT_EQ(t.out, "");
  }
}

// Before year 0 the last digit itself is the number of years left: -1653 holds three values, for
// -1653 to -1651, and the next line starts at -1650. A year ending in 0 holds ten, so -1640 runs
// to -1631, and the -999 on the following line closes the series without adding a value.
TEST(Trrw, NegativeYearsCountTheirDecadeBackwards) {
  TestDiagnostics t;
  // column 8 holds the minus: identifier 1-7, year 8-12
  auto f = text_file(
      lines({"G003S  -1653   116   186   190", "G003S  -1650   139    74   999",
             "G003T  -1640    10    20    30    40    50    60    70    80    90   100", "G003T  -1630  -999"}));
  Read a = trrw(t, *f, DecadeLayout::Measurement);
  EXPECT_EQ(a.rec.id, "G003S   ");
  EXPECT_EQ(a.rec.first_year, -1653);
  expect_values(a.values, {1.16f, 1.86f, 1.9f, 1.39f, 0.74f});
  Read b = trrw(t, *f, DecadeLayout::Measurement);
  EXPECT_EQ(b.rec.first_year, -1640);
  EXPECT_EQ(b.values.size(), 10u);
}

// A marker in the very first field leaves a series without values. The call then reports no
// series, even though ABC02 follows in the file.
TEST(Trrw, EndMarkerOnTheFirstLineDeliversNoSeries) {
  TestDiagnostics t;
  auto f = text_file(lines({mr("ABC01", 1600, {999}), mr("ABC02", 1600, {100, 999})}));
  expect_no_series(trrw(t, *f, DecadeLayout::Measurement));
}

// Leading 9990 pairs move the first year: six of them after 1590 give 1596. Indices are
// thousandths, so 1012 becomes 1.012. The first 9990 after real values ends the series, and the
// 1200 behind it is ignored.
TEST(Trrw, IndexSeriesStartsPastItsMarkers) {
  TestDiagnostics t;
  auto f = text_file(lines({ir("XYZ", 1590, {9990, 9990, 9990, 9990, 9990, 9990, 1012, 987, 1003, 995}),
                            ir("XYZ", 1600, {1100, 9990, 1200}), ir("NEXT", 1605, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                            std::string("NEXT  16109990")}));
  Read r = trrw(t, *f, DecadeLayout::Index);
  EXPECT_EQ(r.rec.id, "XYZ     ");
  EXPECT_EQ(r.rec.first_year, 1596);
  expect_values(r.values, {1.012f, 0.987f, 1.003f, 0.995f, 1.1f});
  // n = 5 pairs from pair 6; a 14-character "9990" line ends the series
  Read next = trrw(t, *f, DecadeLayout::Index);
  EXPECT_EQ(next.rec.first_year, 1605);
  expect_values(next.values, {0.006f, 0.007f, 0.008f, 0.009f, 0.010f});
  expect_no_series(trrw(t, *f, DecadeLayout::Index));
}

// With a minus in column 6 the identifier is columns 1-5 and the year 6-10. Pairs stand at the
// place of their year in the decade, so the pairs written here, the first and second, are not
// looked at.
TEST(Trrw, IndexIdentifierOfFiveWithMinusInColumn6) {
  TestDiagnostics t;
  auto f = text_file(lines({"ABCDE-1234" + std::string("1000  5") + "9990  0"}));
  Read r = trrw(t, *f, DecadeLayout::Index);
  EXPECT_EQ(r.rec.id, "ABCDE   ");
  EXPECT_EQ(r.rec.first_year, -1234);
  // -1234 leaves 4 years in its decade: pairs 7-10, all blank (index 0)
  expect_values(r.values, {0, 0, 0, 0});
}

// An 8-character line and a 14-character line without 9990 are passed over, while "ABC   16209990"
// ends the series before the 1620 line. Each index line counts for its full decade: pairs missing
// on the right read as 0, which gives 20 values from two lines.
TEST(Trrw, ShortLinesAreSkippedAndFourteenOnlyWithTheMarker) {
  TestDiagnostics t;
  auto f = text_file(lines({"12345678", "ABC   16101234", ir("ABC", 1600, {1000, 1001}), "ABC   16101234",
                            ir("ABC", 1610, {1002}), "ABC   16209990", ir("ABC", 1620, {1003})}));
  Read r = trrw(t, *f, DecadeLayout::Index);
  EXPECT_EQ(r.rec.first_year, 1600);
  expect_values(r.values, {1.0f, 1.001f, 0, 0, 0, 0, 0, 0, 0, 0, 1.002f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Twenty lines are the most that may precede the data; the next test adds one more.
TEST(Trrw, TitleLinesAreSkippedUpToTwenty) {
  std::vector<std::string> title(20, "Site title line of text");
  title.push_back(mr("S1", 1600, {100, 999}));
  TestDiagnostics t;
  auto f = text_file(lines(title));
  Read r = trrw(t, *f, DecadeLayout::Measurement);
  expect_values(r.values, {1.0f});
}

// The reason is printed before the stop is thrown, so the test looks for it in the screen output
// and not in the exception.
TEST(Trrw, TheTwentyFirstTextLineEndsTheRun) {
  std::vector<std::string> title(21, "Site title line of text");
  title.push_back(mr("S1", 1600, {100, 999}));
  TestDiagnostics t;
  auto f = text_file(lines(title));
  EXPECT_THROW(trrw(t, *f, DecadeLayout::Measurement), console::Stop);
  EXPECT_NE(t.out.find(">> Sbr TRRW: Text over 20 lines"), std::string::npos) << t.out;
}

// The file holds 45 text lines in all, 15 before each series. A count kept across calls would pass
// 20 at the second series and stop the run.
TEST(Trrw, TextCountStartsAfreshWithEachCall) {
  std::vector<std::string> file;
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 15; ++i) file.push_back("# comment line of the series");
    file.push_back(mr("S" + std::to_string(s), 1600, {100, 999}));
  }
  TestDiagnostics t;
  auto f = text_file(lines(file));
  auto measurement = [](auto& d, auto& fl, auto& rec, auto& v) { TRRW(d, fl, rec, v, DecadeLayout::Measurement); };
  EXPECT_EQ(read_all(t, *f, measurement).size(), 3u);
}

// TRRW also accepts compact and free-form headers, with their own scaling, and goes back to decade
// lines on the next call. M1 has no end marker, so the header interrupts it and its values are
// lost.
TEST(Trrw, CompactSeriesInsideAMeasurementFile) {
  TestDiagnostics t;
  auto f = text_file(lines({mr("M1", 1600, {100, 200}), header(2, 1700, "CMP", -2, "(26F3.0)"), " 11 22",
                            "|FREEFORM       1    1800 5", mr("M2", 1900, {300, 999})}));
  Read a = trrw(t, *f, DecadeLayout::Measurement);
  EXPECT_EQ(a.rec.id, "CMP     ");  // M1's values before the header are dropped
  EXPECT_EQ(a.rec.first_year, 1700);
  expect_values(a.values, {0.11f, 0.22f});
  Read b = trrw(t, *f, DecadeLayout::Measurement);
  EXPECT_EQ(b.rec.id, "FREEFORM");
  expect_values(b.values, {5});
  Read c = trrw(t, *f, DecadeLayout::Measurement);
  EXPECT_EQ(c.rec.id, "M2      ");
  expect_values(c.values, {3.0f});
  expect_no_series(trrw(t, *f, DecadeLayout::Measurement));
}

// The year 1609 leaves one year in its decade. The measurement line has it in its first field,
// while the index line needs nine markers to bring 250 to the tenth pair. Without a marker
// measurements count as hundredths, so 250 is 2.5; as an index it is 0.25.
TEST(Trrw, LastSeriesWithoutMarkerIsReturnedAsRead) {
  for (DecadeLayout mode : {DecadeLayout::Measurement, DecadeLayout::Index}) {
    TestDiagnostics t;
    const std::string last = mode == DecadeLayout::Measurement
                                 ? mr("END", 1609, {250})
                                 : ir("END", 1609, {9990, 9990, 9990, 9990, 9990, 9990, 9990, 9990, 9990, 250});
    auto f = text_file(lines({last}));
    Read r = trrw(t, *f, mode);
    EXPECT_EQ(r.rec.first_year, 1609) << static_cast<int>(mode);
    expect_values(r.values, {mode == DecadeLayout::Measurement ? 2.5f : 0.25f});
    expect_no_series(trrw(t, *f, mode));
  }
}

TEST(Trrw, SeriesBeyondTheBufferStopsTheRun) {
  std::vector<std::string> file{mr("LONG", 1000, std::vector<int>(10, 100))};
  // The loop adds 409 lines, 1010 to 5090, to the first one, which makes 4100 values. Decade lines
  // announce no length, so the limit is met only while reading.
  for (int y = 1010; y < 1000 + 4100; y += 10) file.push_back(mr("LONG", y, std::vector<int>(10, 100)));
  TestDiagnostics t;
  auto f = text_file(lines(file));
  try {
    trrw(t, *f, DecadeLayout::Measurement);
    FAIL() << "no stop";
  } catch (const console::Stop& s) {
    EXPECT_EQ(s.message, " >> Series LONG has more than 4096 values, the capacity of the program");
  }
}

}  // namespace
}  // namespace velmar::datafiles
