// The layouts read whole (column tables, the archive's template files, the
// Heidelberg layout) and the identification of every layout by its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "datafiles/column_reader.hpp"
#include "datafiles/format_dialog.hpp"
#include "datafiles/heidelberg_reader.hpp"
#include "datafiles/layouts.hpp"
#include "datafiles/readers.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::data_file;
using testing::lines;
using testing::read_all;
using testing::Series;
using testing::TestDiagnostics;
using testing::text_file;

// Reads as the scan does, with a tally that keeps what the reader said.
testing::Reader whole(WholeFileParser parser, MendedTally* tally = nullptr) {
  // The parser and the tally pointer are captured by value, so the reader may outlive this call,
  // but a tally passed in must live as long as the reader is used.
  return [parser, tally](auto& diag, auto& file, auto& rec, auto& values) {
    // Without a tally from the caller each call gets a fresh one that ends with it, so its notes
    // reach nobody and do not add up over the series of a file.
    MendedTally own;
    read_whole_file(diag, file, rec, values, tally ? tally : &own, parser);
  };
}
testing::Reader measurement() {
  return
      [](auto& diag, auto& file, auto& rec, auto& values) { TRRW(diag, file, rec, values, DecadeLayout::Measurement); };
}

// What reading a whole file gives: the series in the order they were read, and in said the text
// put out followed by the tally's notes, one to a line.
struct Found {
  std::vector<Series> series;
  std::string said;
};

Found read_from(console::LineSource& file, WholeFileParser parser) {
  TestDiagnostics t;
  MendedTally tally;
  // Braces evaluate their elements from left to right, so t.out is taken after read_all has run.
  // Taken before it, said would miss everything the read puts out.
  Found f{read_all(t, file, whole(parser, &tally)), t.out};
  // The line break goes in only when said already holds text, so a single note compares equal to
  // its bare words and a read without notes leaves no stray break.
  for (const std::string& note : tally.notes) f.said += (f.said.empty() ? "" : "\n") + note;
  return f;
}

// The source made here lives until the end of the full expression, which covers the whole read.
Found read_text(const std::string& text, WholeFileParser parser) { return read_from(*text_file(text), parser); }

Found read_fixture(const std::string& name, WholeFileParser parser) {
  auto file = data_file(name);
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The empty
  // result returned below then fails the size checks that the tests make before they index a
  // series.
  EXPECT_TRUE(file) << name;
  if (!file) return {};
  return read_from(*file, parser);
}

float at_year(const Series& s, int year) {
  // Years run straight through 0, so the index is a plain difference: in a series from -168 the
  // year -159 is index 9.
  const int k = year - s.first;
  // NaN makes EXPECT_NEAR fail, since no comparison with NaN holds. A year outside the series
  // therefore counts as a failure instead of an index out of range.
  if (k < 0 || k >= static_cast<int>(s.values.size())) return NAN;
  return s.values[static_cast<std::size_t>(k)];
}

// Values checked by hand against the files, a few years of a few series.
struct HandChecked {
  const char* file;
  std::size_t series;  // from 0
  const char* id;
  int first, last;
  // May be empty: then only the identifier and the span of the series are checked.
  std::map<int, float> by_year;
};

class HeidelbergExamples : public ::testing::TestWithParam<HandChecked> {};

TEST_P(HeidelbergExamples, ReadToHandCheckedValues) {
  const HandChecked& c = GetParam();
  const Found f = read_fixture(std::string("heidelberg/") + c.file, parse_heidelberg);
  ASSERT_GT(f.series.size(), c.series) << c.file;
  const Series& s = f.series[c.series];
  // Identifiers are held at a width of 8, so "271017" has to be padded with two blanks before it
  // compares equal.
  EXPECT_EQ(s.id, console::fixed(c.id, 8));
  EXPECT_EQ(s.first, c.first);
  // Both ends count: ten values from year 10 end at 10 + 10 - 1 = 19.
  EXPECT_EQ(s.first + static_cast<int>(s.values.size()) - 1, c.last);
  for (const auto& [year, v] : c.by_year) EXPECT_NEAR(at_year(s, year), v, 1e-6) << c.file << " year " << year;
}

// In treeno.FH the years -168 to -66 make 103 values, which fits -66 - 103 + 1 = -168. No name
// function is given, so the tests are numbered; the file names hold dots, which a test name must
// not.
INSTANTIATE_TEST_SUITE_P(
    Files, HeidelbergExamples,
    ::testing::Values(
        // DateBegin given; no Unit: hundredths of a mm; ten values in fields of 6.
        HandChecked{"minimal.fh", 0, "AMK00011", 10, 19, {{10, 4.52f}, {11, 3.26f}, {19, 2.22f}}},
        // DateBegin = DateEnd - Length + 1 before year 1; padding after Length.
        HandChecked{"treeno.FH", 0, "271017", -168, -66, {{-168, 1.25f}, {-159, 1.51f}, {-68, 0.80f}, {-66, 0.70f}}},
        HandChecked{"singlecol.fh", 0, "271017", -81, -66, {{-81, 1.25f}, {-80, 1.30f}, {-66, 1.74f}}},
        // Seven series, one value a line with flags and comments after ';'.
        HandChecked{"commented.fh", 0, "Scheibe_", 1854, 1950, {{1854, 0.34f}, {1855, 0.29f}, {1950, 0.38f}}},
        HandChecked{"commented.fh", 1, "Scheibe_", 2002, 2098, {{2002, 1.86f}, {2003, 2.46f}}},
        HandChecked{"commented.fh", 6, "Scheibe_", 2002, 2098, {}},
        // Value and count, one number a line.
        HandChecked{"commenteddouble.fh", 0, "Scheibe_", 2095, 2098, {{2095, 2.50f}, {2096, 3.13f}, {2098, 2.07f}}},
        // Value, count, rising and falling, one number a line.
        HandChecked{"commentedquadro.fh",
                    0,
                    "Scheibe_",
                    2095,
                    2098,
                    {{2095, 2.50f}, {2096, 3.13f}, {2097, 2.12f}, {2098, 2.07f}}}));

TEST(Heidelberg, KeepsTreeAndCoreAndSaysOnceThatNamesWereCut) {
  TestDiagnostics t;
  auto file = data_file("heidelberg/treeno.FH");
  ASSERT_TRUE(file);
  SeriesRecord rec;
  ValueBuffer values;
  MendedTally tally;
  // Called directly for one series, because the tree and the core are checked on the record
  // itself, which here holds the first series of the file.
  read_whole_file(t, *file, rec, values, &tally, parse_heidelberg);
  EXPECT_EQ(rec.tree, "5");
  EXPECT_EQ(rec.core, "1");

  // All seven names of this file are cut, yet the whole of said is one note with their count and
  // the first name in full. A note for each name would fail the comparison below.
  const Found f = read_fixture("heidelberg/commented.fh", parse_heidelberg);
  EXPECT_EQ(f.series.size(), 7u);
  EXPECT_EQ(f.said, ">> 7 names longer than 8 characters keep their first 8 as identifier; first: Scheibe_fr1_1");
}

// Each kind of DATA block, fields of 6 (5 for four numbers a year), several
// series and the undated one skipped with a line that names it.
TEST(Heidelberg, KindsFieldsAndUndatedSeries) {
  // A holds pairs of value and count: 1500 and 1600 in thousandths give 1.5 and 1.6, and the 12
  // and 11 are no values. C takes four numbers a year, so the 2 and the 4 that open each group are
  // its values, in whole mm by its Unit.
  const std::string text = lines({"HEADER:",
                                  "KeyCode=A",
                                  "DateBegin=1900",
                                  "Unit=1/1000 mm",
                                  "DATA:HalfChrono",
                                  "  1500    12  1600    11",
                                  "HEADER:",
                                  "KeyCode=B",
                                  "Length=3",
                                  "DATA:Tree",
                                  "   100   200   300",
                                  "HEADER:",
                                  "KeyCode=C",
                                  "DateEnd=-1",
                                  "Length=2",
                                  "Unit=mm",
                                  "DATA:Quad",
                                  "    2    5    3    2    4    5    2    3",
                                  "HEADER:",
                                  "KeyCode=D",
                                  "DateEnd=2000",
                                  "Length=2",
                                  "DATA:Chrono",
                                  "  150   10    5    5;x",
                                  "  160   10    6    4"});
  const Found f = read_text(text, parse_heidelberg);
  // B has a Length but neither DateBegin nor DateEnd and is left out, so index 1 is C. C ends in
  // -1 with two values and starts at -1 - 2 + 1 = -2.
  ASSERT_EQ(f.series.size(), 3u);
  EXPECT_EQ(f.series[0].first, 1900);
  EXPECT_EQ(f.series[0].values, (std::vector<float>{1.5f, 1.6f}));
  EXPECT_EQ(f.series[1].id, "C       ");
  EXPECT_EQ(f.series[1].first, -2);
  EXPECT_EQ(f.series[1].values, (std::vector<float>{2.0f, 4.0f}));
  // D ends in 2000 with two years, hence 1999. It names no Unit, so its 160 is hundredths and
  // gives 1.60; the ";x" after its first data line does not disturb the numbers.
  EXPECT_EQ(f.series[2].first, 1999);
  EXPECT_NEAR(f.series[2].values[1], 1.60f, 1e-6);
  EXPECT_EQ(f.said, ">> Series B at line 7 has no date and cannot be placed; it is skipped");
}

// A block that cannot be read is skipped with a line naming it; the next is read.
TEST(Heidelberg, BlocksThatCannotBeReadAreSkippedByName) {
  // Each block breaks one thing only and is otherwise complete, so the reason in the note is
  // certain. The DateEnd of block F is the largest signed 64-bit number: it parses, but no series
  // can be placed there, and it counts as no date.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"KeyCode=K", "DateEnd=1900", "DATA:Pentad", "1"}, "has a DATA: kind not read"},
      {{"KeyCode=U", "DateEnd=1900", "Unit=1/0 mm", "DATA:Tree", "1"}, "has a Unit not read"},
      {{"KeyCode=V", "DateEnd=1900", "DATA:Tree", "12 abc"}, "holds a data line that is not numbers"},
      {{"KeyCode=F", "DateEnd=9223372036854775807", "Length=2", "DATA:Tree", "1 2"},
       "has no date and cannot be placed"},
  };
  for (const auto& [block, why] : cases) {
    std::vector<std::string> all{"HEADER:"};
    all.insert(all.end(), block.begin(), block.end());
    // A good block follows every broken one, to show that the reader finds the next HEADER: and
    // goes on after a skip.
    for (const char* l : {"HEADER:", "KeyCode=OK", "DateBegin=5", "DATA:Tree", "   100"}) all.emplace_back(l);
    const Found f = read_text(lines(all), parse_heidelberg);
    ASSERT_EQ(f.series.size(), 1u) << why;
    EXPECT_EQ(f.series[0].id, "OK      ");
    // substr(8) drops "KeyCode=", which is eight characters long, and leaves the name, such as K.
    EXPECT_EQ(f.said, ">> Series " + block[0].substr(8) + " at line 1 " + why + "; it is skipped");
  }
}

// The escape \xBF ends before the H because H is no hexadecimal digit. A text starting with a
// letter from A to F would be drawn into the escape and would need a split literal.
TEST(Heidelberg, AByteOrderMarkBeforeTheFirstHeader) {
  const Found f =
      read_text(lines({"\xEF\xBB\xBFHEADER:", "KeyCode=A", "DateBegin=1", "DATA:Tree", "   100"}), parse_heidelberg);
  ASSERT_EQ(f.series.size(), 1u);
  EXPECT_EQ(f.series[0].first, 1);
}

TEST(Heidelberg, AFileWithoutHeaderBlocksIsRefused) {
  // Ring-width lines, no lines at all, and a HEADER: with no key after it: each has to throw and
  // not come back as a file with no series.
  for (const std::string& text : {lines({"ca533   1  CAMPITO", "ca533 1200   123   145   999"}), lines({}),
                                  lines({"HEADER:", "some", "words", "without", "keys", "at all"})}) {
    auto file = text_file(text);
    TestDiagnostics t;
    EXPECT_THROW(read_all(t, *file, whole(parse_heidelberg)), console::Failure) << text;
  }
}

// Column tables: the delimiter the header uses, names as written, no value
// as empty, NA or NaN, values placed by their year.
struct TableCase {
  // Added to each failure message, since the tests themselves are only numbered.
  const char* what;
  std::string text;
  std::vector<Series> want;
};

class ColumnTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ColumnTables, ReadByYear) {
  const TableCase& c = GetParam();
  const Found f = read_text(c.text, parse_column_table);
  // Fatal, because the loop below indexes the series that were read by the wanted count.
  ASSERT_EQ(f.series.size(), c.want.size()) << c.what;
  for (std::size_t i = 0; i < c.want.size(); ++i) {
    EXPECT_EQ(f.series[i].id, c.want[i].id) << c.what;
    EXPECT_EQ(f.series[i].first, c.want[i].first) << c.what;
    // Compared exactly, which holds because the numbers in the cases, such as 0.5, 1.25 and 2.25,
    // are exact in binary. A value like 0.1 would also test the rounding.
    EXPECT_EQ(f.series[i].values, c.want[i].values) << c.what;
  }
}

// Years without a value are dropped at both ends of a series and become 0 inside it. In the first
// table B2 has NA in 1950 and starts in 1951, and A1 has NA in 1952 and ends in 1951; G has NA
// between 1900 and 1902 and keeps a 0 there.
INSTANTIATE_TEST_SUITE_P(
    Tables, ColumnTables,
    ::testing::Values(TableCase{"R's write.csv: quoted names, the years unnamed, NA",
                                lines({R"("","A1","B2")", R"("1950",1.5,NA)", R"("1951",2.25,0.5)",
                                       R"("1952",NA,0.75)"}),
                                {{"A1      ", 1950, {1.5f, 2.25f}}, {"B2      ", 1951, {0.5f, 0.75f}}}},
                      TableCase{"semicolons with decimal commas, rows out of order",
                                lines({"Year;X", "1801;0,5", "1800;1,25", "1802;"}),
                                {{"X       ", 1800, {1.25f, 0.5f}}}},
                      TableCase{"tabs, NaN and empty cells, a year below 1, one out of reach",
                                lines({"year\tP\tQ", "-1\t1\tNaN", "0\t2\t3", "1\t\t4", "2000000\t5\t5"}),
                                {{"P       ", -1, {1.0f, 2.0f}}, {"Q       ", 0, {3.0f, 4.0f}}}},
                      TableCase{"a column with no value at all is no series",
                                lines({"year,E,F", "1900,,1", "1901,NA,2"}),
                                {{"F       ", 1900, {1.0f, 2.0f}}}},
                      TableCase{"a gap inside a series is a missing ring",
                                lines({"year,G", "1900,1", "1901,NA", "1902,3"}),
                                {{"G       ", 1900, {1.0f, 0.0f, 3.0f}}}},
                      TableCase{"a year written twice: the later row holds",
                                lines({"year,H", "1901,2", "1900,1", "1901,5"}),
                                {{"H       ", 1900, {1.0f, 5.0f}}}},
                      TableCase{"R's write.table: the year column unnamed",
                                lines({"A1\tB2", "1950\t1.5\tNA", "1951\t2\t3"}),
                                {{"A1      ", 1950, {1.5f, 2.0f}}, {"B2      ", 1951, {3.0f}}}},
                      TableCase{"a byte-order mark before the header",
                                lines({"\xEF\xBB\xBFyear,A", "1900,1"}),
                                {{"A       ", 1900, {1.0f}}}},
                      TableCase{"a header only: no series", lines({"year,A,B"}), {}}));

// A plain TEST may share the name of the parameterized class: those tests are registered as
// Tables/ColumnTables, this one as ColumnTables.
TEST(ColumnTables, TheFieldsExampleAndItsLongNames) {
  const Found f = read_fixture("columns/matrix.csv", parse_column_table);
  ASSERT_EQ(f.series.size(), 2u);
  EXPECT_EQ(f.series[0].id, "MySample");
  EXPECT_EQ(f.series[0].first, 500);
  EXPECT_EQ(f.series[0].values.size(), 14u);
  // Year 513 is the last of the 14 values from 500, as 508 is the last of the 8 from 501, so these
  // lines also check the end of each series.
  EXPECT_NEAR(at_year(f.series[0], 513), 0.22f, 1e-7);
  EXPECT_EQ(f.series[1].first, 501);
  EXPECT_EQ(f.series[1].values.size(), 8u);
  EXPECT_NEAR(at_year(f.series[1], 508), 0.08f, 1e-7);
  EXPECT_EQ(f.said, ">> 2 names longer than 8 characters keep their first 8 as identifier; first: MySample1");
}

TEST(ColumnTables, TablesThatAreNotOnesAreRefused) {
  // In turn: a first column that is not named as a year, no delimiter, no lines, and a table whose
  // first rows hold no year although a later one does.
  for (const std::string& text : {lines({"name,A,B", "1900,1,2"}), lines({"no delimiter here", "1900 1 2"}), lines({}),
                                  lines({"year,A", "x,1", "y,2", "1900,3"})}) {
    auto file = text_file(text);
    TestDiagnostics t;
    EXPECT_THROW(read_all(t, *file, whole(parse_column_table)), console::Failure) << text;
  }
}

// The decimals of a mm each series was written in go with it, so that the
// measurement layout writes it back at that precision.
TEST(WholeFiles, KeepThePrecisionTheValuesWereWrittenIn) {
  struct Case {
    std::string text;
    WholeFileParser parser;
    std::vector<int> decimals;
  };
  // Whole numbers in a template and a Heidelberg block without Unit are hundredths and give 2, and
  // 1/1000 mm gives 3. The 1.5 of C_raw gives 0, the same as Unit=mm, and not 1.
  const Case cases[] = {
      {lines({"# t", "age_CE\tA_raw\tB_raw\tC_raw", "1900\t1.250\t1.25\t1.5"}), parse_template, {3, 2, 0}},
      {lines({"# t", "age_CE\tA_raw", "1900\t125"}), parse_template, {2}},
      {lines({"year,A", "1900,0.125"}), parse_column_table, {3}},
      {lines({"HEADER:", "KeyCode=A", "DateBegin=1", "Unit=1/1000 mm", "DATA:Tree", "1", "HEADER:", "KeyCode=B",
              "DateBegin=1", "DATA:Tree", "1", "HEADER:", "KeyCode=C", "DateBegin=1", "Unit=mm", "DATA:Tree", "1"}),
       parse_heidelberg,
       {3, 2, 0}},
  };
  for (const Case& c : cases) {
    auto file = text_file(c.text);
    TestDiagnostics t;
    ValueBuffer values;
    std::vector<int> got;
    // Each call gives the next series, and a length below 1 means there are no more. The record is
    // made anew in each pass, so decimals cannot carry over from the series before.
    for (;;) {
      SeriesRecord rec;
      read_whole_file(t, *file, rec, values, nullptr, c.parser);
      if (rec.length < 1) break;
      got.push_back(rec.decimals);
    }
    EXPECT_EQ(got, c.decimals) << c.text;
  }
}

// The archive's template files give the series of their measurement twins:
// identifiers without _raw, the same years and the same values, whether the
// template writes mm with decimals or the twin's whole hundredths.
struct Twin {
  const char* name;
  // Series the twin breaks up (a marker or an unreadable line before a gap
  // of years, lines out of order) and its template writes whole, with 0 in
  // the gap: these, and none else, differ.
  std::vector<std::string> mended_in_twin;
  std::size_t compared = 0;  // the first so many series (0: all)
};

class TemplateTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(TemplateTwins, GiveTheSeriesOfTheirMeasurementTwin) {
  const Twin& c = GetParam();
  const Found got = read_fixture(std::string("itrdb/noaa/") + c.name + "-rwl-noaa.txt", parse_template);
  TestDiagnostics t;
  auto twin = data_file(std::string("itrdb/") + c.name + ".rwl");
  ASSERT_TRUE(twin);
  const std::vector<Series> want = read_all(t, *twin, measurement());
  // Without any series in the twin the loop over its names would compare nothing and pass.
  ASSERT_FALSE(want.empty());
  // Identifiers with leading blanks are written without them in the template.
  auto name_of = [](const Series& x) {
    const std::string id = console::trimmed(x.id);
    const auto from = id.find_first_not_of(' ');
    // An identifier of blanks alone is returned as it is, since substr would throw on npos.
    return from == std::string::npos ? id : id.substr(from);
  };
  // The series of each name in file order: a twin may split one in two.
  using Groups = std::map<std::string, std::vector<const Series*>>;
  // The groups hold pointers into the two series lists, which therefore must stay alive and
  // unchanged while the groups are in use.
  auto group = [&](const std::vector<Series>& all, std::size_t n) {
    Groups out;
    for (std::size_t i = 0; i < all.size() && i < n; ++i) out[name_of(all[i])].push_back(&all[i]);
    return out;
  };
  // The same limit cuts both lists, so a twin read only in part is set against the same number of
  // series from the template.
  const std::size_t n = c.compared ? c.compared : want.size();
  const Groups g = group(got.series, n), w = group(want, n);
  auto same = [](const Series& x, const Series& y) {
    if (x.first != y.first || x.values.size() != y.values.size()) return false;
    // The tolerance is one millionth of the value, but not less than 1e-6: 2.50 may differ by
    // 2.5e-6. The two files reach a value by different scalings, so exact equality is not asked
    // for.
    for (std::size_t k = 0; k < x.values.size(); ++k)
      if (std::fabs(x.values[k] - y.values[k]) > 1e-6f * std::max(1.0f, std::fabs(y.values[k]))) return false;
    return true;
  };
  std::vector<std::string> differ;
  // The map goes through the names in sorted order, so differ is sorted too and mended_in_twin has
  // to list its names that way, as MAP022, MAP023, MAP973.
  for (const auto& [name, ws] : w) {
    const auto it = g.find(name);
    // A name also differs when the two files hold a different number of series under it, as when
    // the twin breaks one series in two.
    bool equal = it != g.end() && it->second.size() == ws.size();
    for (std::size_t i = 0; equal && i < ws.size(); ++i) equal = same(*it->second[i], *ws[i]);
    if (!equal) differ.push_back(name);
  }
  EXPECT_EQ(differ, c.mended_in_twin) << c.name;
  // The loop above starts from the twin's names and does not see a name that only the template
  // has; the number of names shows it. This is asked only where no limit was set.
  if (!c.compared) {
    EXPECT_EQ(g.size(), w.size()) << c.name;
  }
}

// The file name becomes part of the test name, so it has to be unique here and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Archive, TemplateTwins,
    ::testing::Values(Twin{"alge001", {}}, Twin{"ausl020", {"SWK481"}}, Twin{"ausl051", {"proc53"}}, Twin{"az621", {}},
                      Twin{"bgd002", {}}, Twin{"brit039", {}}, Twin{"cana7rw", {}}, Twin{"fran10", {}, 600},
                      Twin{"mar048", {}}, Twin{"mong004", {}}, Twin{"mong007e", {}}, Twin{"morc014", {}},
                      Twin{"nepa001", {}}, Twin{"newz010", {"MAP022", "MAP023", "MAP973"}}, Twin{"newz052", {}},
                      Twin{"roma009", {"f1-03"}}, Twin{"russ040i", {}}, Twin{"turk033", {}}, Twin{"ut567", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Every layout is proposed from its first lines; files the column rules
// already tell keep their proposal.
struct Proposal {
  const char* file;
  char code;
};

class Identification : public ::testing::TestWithParam<Proposal> {};

TEST_P(Identification, ProposesTheLayoutOfTheFile) {
  testing::TestConsole t;
  auto file = data_file(GetParam().file);
  ASSERT_TRUE(file);
  EXPECT_EQ(FMTID(t.con, *file), GetParam().code) << GetParam().file;
  // Identification has to leave the file at its start, or the reader that follows would miss the
  // lines looked at.
  EXPECT_EQ(file->line_number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, Identification,
                         ::testing::Values(Proposal{"ca533.rwl", 'M'}, Proposal{"ca533.cmp", 'C'},
                                           Proposal{"ca533.crn", 'I'}, Proposal{"heidelberg/minimal.fh", 'H'},
                                           Proposal{"heidelberg/commented.fh", 'H'},
                                           Proposal{"columns/matrix.csv", 'K'},
                                           Proposal{"itrdb/noaa/ut567-rwl-noaa.txt", 'P'},
                                           Proposal{"itrdb/noaa/morc014-rwl-noaa.txt", 'P'},
                                           Proposal{"swed_like.rwl", 'M'}, Proposal{"xml/Tridas1.xml", 'X'}));

TEST(Identification, TablesByTheirFirstLines) {
  // Close pairs differ in one thing: a data row with one cell more than the header makes a table
  // with unnamed years, an equal number does not; after a comment line, age_CE with X_raw is a
  // template and year with X a column table. A first line that opens with "<" is not enough for
  // Xml.
  const std::pair<std::string, char> cases[] = {
      {lines({"A1\tB2", "1950\t1.5\tNA"}), code::Columns},  // the year column unnamed
      {lines({"\"\",\"A\"", "\"1950\",1"}), code::Columns},
      {lines({"year;A;B"}), code::Columns},             // a header alone
      {lines({"A1\tB2", "1950\t1.5"}), code::Unknown},  // no cell for the year
      {lines({"name,A", "x,1"}), code::Unknown},
      {lines({"# a comment", "age_CE\tX_raw", "1900\t1"}), code::Template},
      {lines({"# a comment", "year\tX", "1900\t1"}), code::Columns},
      {lines({"", "  HEADER:  ", "KeyCode=A"}), code::Heidelberg},
      {lines({"\xEF\xBB\xBFHEADER:", "KeyCode=A"}), code::Heidelberg},
      {lines({"<tridas>", "</tridas>"}), code::Xml},
      {lines({"<ca533> a title line", "ca533 1200   123"}), code::Unknown},
  };
  for (const auto& [text, want] : cases) {
    auto file = text_file(text);
    EXPECT_EQ(recognise_by_lines(*file), want) << text;
    EXPECT_EQ(file->line_number(), 0);
  }
}

TEST(Identification, EveryFixtureOfAReadLayoutFollowsIt) {
  namespace fs = std::filesystem;
  // Goes through the directory, so a .rwl file added there is tested without a change here.
  for (const auto& e : fs::directory_iterator(fs::path(VELMAR_TEST_DATA) / "itrdb")) {
    if (e.path().extension() != ".rwl") continue;
    auto file = console::LineFile::open_existing(e.path().string());
    ASSERT_TRUE(file);
    EXPECT_TRUE(follows_layout(*file, code::Measurement)) << e.path();
  }
  for (const char* name : {"ca533.rwl", "ca533_thou.rwl", "co021.rwl", "mixed.rwl", "nm046.rwl", "wa082.rwl"}) {
    auto file = data_file(name);
    EXPECT_TRUE(follows_layout(*file, code::Measurement)) << name;
  }
  for (const char* name : {"ca533.cmp", "co021.cmp", "gprwl.cmp"})
    EXPECT_TRUE(follows_layout(*data_file(name), code::Compact)) << name;
  for (const char* name : {"ca533.crn", "cana157.crn", "three_sites.crn"})
    EXPECT_TRUE(follows_layout(*data_file(name), code::Index)) << name;
}

}  // namespace
}  // namespace velmar::datafiles
