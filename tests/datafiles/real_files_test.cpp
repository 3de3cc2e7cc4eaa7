// Real tree-ring files read back with the identifiers, years and values that
// an independent library wrote into them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "datafiles/readers.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::data_file;
using testing::read_all;
using testing::Series;
using testing::TestDiagnostics;

// These three functions give the readers one common signature, so that read_all can drive any of
// them. The layout is fixed inside the lambda because TRRW takes it as an extra argument.
testing::Reader measurement() {
  return
      [](auto& diag, auto& file, auto& rec, auto& values) { TRRW(diag, file, rec, values, DecadeLayout::Measurement); };
}
testing::Reader index_reader() {
  return [](auto& diag, auto& file, auto& rec, auto& values) { TRRW(diag, file, rec, values, DecadeLayout::Index); };
}
testing::Reader compact() {
  return [](auto& diag, auto& file, auto& rec, auto& values) { DATR(diag, file, rec, values); };
}

// One data file and the table of series it must yield. Several files may share a table when they
// hold the same series in different layouts.
struct RealFile {
  const char* file;
  const char* csv;
  char layout;       // C, M
  // The small excess over 0.005 or 0.0005 leaves room for float rounding when a value lies exactly
  // halfway between two steps.
  double tolerance;  // half the layout's last digit
};

class RealFiles : public ::testing::TestWithParam<RealFile> {};

// Compares series by series in file order: identifier, first year, number of values, then each
// value within the tolerance of the layout.
TEST_P(RealFiles, ReadBackAsWritten) {
  const RealFile& c = GetParam();
  TestDiagnostics t;
  auto file = data_file(c.file);
  ASSERT_TRUE(file) << c.file;
  const auto got = read_all(t, *file, c.layout == 'C' ? compact() : measurement());
  const auto want = testing::expected_values(c.csv);
  // An empty table would match a reader that finds nothing, so the table is checked before the
  // sizes are compared.
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size()) << c.file;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(std::string(c.file) + " series " + want[i].id);
    // The table has identifiers without padding, so the blanks are trimmed for the comparison; the
    // next check makes sure that the reader did return all 8 characters.
    EXPECT_EQ(console::trimmed(got[i].id), want[i].id);
    EXPECT_EQ(got[i].id.size(), 8u);
    EXPECT_EQ(got[i].first, want[i].first);
    ASSERT_EQ(got[i].values.size(), want[i].values.size());
    // The ASSERT inside the loop leaves the test at the first wrong value, so one shifted series
    // does not print a failure for each of its years.
    for (std::size_t k = 0; k < want[i].values.size(); ++k)
      ASSERT_NEAR(got[i].values[k], want[i].values[k], c.tolerance) << "value " << k + 1;
  }
  EXPECT_EQ(t.out, "") << "no reader message on a sound file";
}

// The ca533 and co021 tables each serve three files: hundredths, thousandths and compact. The
// thousandths files get a tolerance ten times tighter, which a reader that took the wrong unit
// from the end marker could not meet.
INSTANTIATE_TEST_SUITE_P(Data, RealFiles,
                         ::testing::Values(RealFile{"ca533.rwl", "ca533.values.csv", 'M', 0.0051},
                                           RealFile{"ca533_thou.rwl", "ca533.values.csv", 'M', 0.00051},
                                           RealFile{"ca533.cmp", "ca533.values.csv", 'C', 0.0051},
                                           RealFile{"co021.rwl", "co021.values.csv", 'M', 0.0051},
                                           RealFile{"co021_thou.rwl", "co021.values.csv", 'M', 0.00051},
                                           RealFile{"co021.cmp", "co021.values.csv", 'C', 0.0051},
                                           RealFile{"gprwl.cmp", "gprwl.values.csv", 'C', 0.0051},
                                           RealFile{"nm046.rwl", "nm046.values.csv", 'M', 0.0051},
                                           RealFile{"wa082.rwl", "wa082.values.csv", 'M', 0.0051}));

// The expected ends of one index series. Both years are inclusive, and the two values belong to
// them.
struct Chronology {
  std::string id;
  int first;
  int last;
  float first_value;
  float last_value;
};

// One index file with its chronologies in file order; a file may hold more than one.
struct IndexFile {
  const char* file;
  std::vector<Chronology> chronologies;
};

class IndexFiles : public ::testing::TestWithParam<IndexFile> {};

// Checks where each chronology starts and ends, not the values between. A start that ignored the
// leading markers would give too early a year and a marker as first value.
TEST_P(IndexFiles, StartPastTheMarkers) {
  const IndexFile& c = GetParam();
  TestDiagnostics t;
  auto file = data_file(c.file);
  ASSERT_TRUE(file);
  const auto got = read_all(t, *file, index_reader());
  ASSERT_EQ(got.size(), c.chronologies.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Chronology& w = c.chronologies[i];
    SCOPED_TRACE(w.id);
    // The leading blank of an identifier such as " CA533" is part of it; only the right side is
    // padded to 8.
    EXPECT_EQ(got[i].id, console::fixed(w.id, 8));
    EXPECT_EQ(got[i].first, w.first);
    // The last year follows from the count: 1358 values from 626 end at 626 + 1358 - 1 = 1983.
    EXPECT_EQ(got[i].first + static_cast<int>(got[i].values.size()) - 1, w.last);
    ASSERT_FALSE(got[i].values.empty());
    EXPECT_FLOAT_EQ(got[i].values.front(), w.first_value);
    EXPECT_FLOAT_EQ(got[i].values.back(), w.last_value);
    // The marker 9990 in thousandths is 9.99, so a marker taken for a value would show up here.
    for (float v : got[i].values) EXPECT_LT(v, 9.99f);
  }
}

// The third file holds three chronologies one after another, so the reader must also find the
// start of each anew after the end of the one before.
INSTANTIATE_TEST_SUITE_P(Data, IndexFiles,
                         ::testing::Values(IndexFile{"ca533.crn", {{" CA533", 626, 1983, 0.476f, 1.601f}}},
                                           IndexFile{"cana157.crn", {{"TTRSTD", 1530, 1992, 1.500f, 0.646f}}},
                                           IndexFile{"three_sites.crn",
                                                     {{" CO021", 1176, 1963, 0.590f, 0.555f},
                                                      {" WA082", 1698, 1983, 2.024f, 0.752f},
                                                      {" NM046", 1681, 1969, 1.302f, 0.846f}}}));

// Files as researchers submitted them: every one reads to its end.
struct Submitted {
  // The file name within the archive fixtures. The expectations cover the number of series and the
  // start of the first one only; the comparison with the peer list below covers the years of the
  // others.
  const char* file;
  int series;         // series read before the end
  const char* first;  // identifier and first year of the first series
  int first_year;
  float first_value;
};

class SubmittedFiles : public ::testing::TestWithParam<Submitted> {};

// Reads the whole file in the measurement layout. Messages are allowed here as long as the run is
// not stopped and the count of series is right.
TEST_P(SubmittedFiles, ReadToTheEnd) {
  const Submitted& c = GetParam();
  TestDiagnostics t;
  auto file = testing::archive_file(c.file);
  ASSERT_TRUE(file);
  std::vector<Series> got;
  try {
    got = read_all(t, *file, measurement());
  } catch (const console::Stop&) {
    FAIL() << "stopped: " << t.out;
  }
  ASSERT_EQ(static_cast<int>(got.size()), c.series);
  EXPECT_EQ(got[0].id, console::fixed(c.first, 8));
  EXPECT_EQ(got[0].first, c.first_year);
  EXPECT_FLOAT_EQ(got[0].values.front(), c.first_value);
  SeriesRecord rec;
  ValueBuffer values;
  // One more call after the end must again find no series. Here the length must be exactly 0.
  TRRW(t, *file, rec, values, DecadeLayout::Measurement);
  EXPECT_EQ(rec.length, 0) << "the end stays the end";
}

// Identifiers are padded to 8 before the comparison but keep blanks in front or inside, as in "
// 101" and "ZAD 1A". The first value shows the unit found: 6.389 for thousandths, 13.15 where the
// same kind of number was closed by 999.
INSTANTIATE_TEST_SUITE_P(Itrdb, SubmittedFiles,
                         ::testing::Values(Submitted{"alge001.rwl", 33, "LMO01A", 1822, 0.59f},
                                           // a lone CR ends one of its lines
                                           Submitted{"az621.rwl", 19, "FR-001", 1601, 1.01f},
                                           Submitted{"brit039.rwl", 52, "G003S", -1653, 1.16f},
                                           // comment lines; thousandths closed by 999 read as hundredths
                                           Submitted{"cana7rw.rwl", 9, "NOJ104C", 1941, 13.15f},
                                           Submitted{"fran10.rwl", 1248, "   101", 1943, 3.61f},
                                           Submitted{"morc014.rwl", 44, "ZAD 1A", 1370, 0.38f},
                                           Submitted{"newz052.rwl", 21, "606011", 1818, 1.39f},
                                           Submitted{"turk033.rwl", 36, "10ALAN-A", 1886, 1.70f},
                                           Submitted{"ut567.rwl", 16, "FGC01E", 1911, 6.389f}));

// Tabs after the fields a line contributes are passed over: ut567's FGC08W
// starts with its 1899 line (one field, then tabs) and ends at the -9999
// that follows, so it runs 1899-1939 in thousandths.
TEST(SubmittedFiles, TabsAfterTheFieldsAreIgnored) {
  TestDiagnostics t;
  auto file = testing::archive_file("ut567.rwl");
  ASSERT_TRUE(file);
  const auto got = read_all(t, *file, measurement());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().id, "FGC08W  ");
  EXPECT_EQ(got.back().first, 1899);
  EXPECT_EQ(got.back().values.size(), 41u);
  EXPECT_FLOAT_EQ(got.back().values.front(), 1.101f);
  EXPECT_FLOAT_EQ(got.back().values[1], 1.653f);
}

// The archive fixtures series by series against the field's common reader
// (peer_series.csv). Where the two differ, the difference is the one named.
enum class Peer {
  // Each of these labels selects its own check in the archive test, so a labelled file fails when
  // its difference no longer appears in that form.
  Agrees,
  JoinsBlocks,     // that reader joins the blocks of one identifier across a gap
  SkipsNanLine,    // a line holding NaN is not a data line here: its series starts a decade later
  CannotReadYear,  // years below -999: that reader lists no series
};

// Identifier and inclusive years of one series, without its values. The defaulted comparison lets
// whole lists be compared at once.
struct Span {
  std::string id;
  int first = 0;
  int last = 0;
  bool operator==(const Span&) const = default;
};

// Collects the rows of one data file from the shared list, in the order in which they stand there.
// That order matters, because the lists are compared position by position. A file without rows
// gives an empty list.
std::vector<Span> peer_series(const std::string& file) {
  std::ifstream in(testing::archive_path("peer_series.csv"));
  std::vector<Span> all;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string name, id, first, last;
    std::getline(row, name, ',');
    std::getline(row, id, ',');
    std::getline(row, first, ',');
    std::getline(row, last, ',');
    // The years are converted only for matching rows; std::stoi throws on text that is not a
    // number, which would fail the test.
    if (name == file) all.push_back({id, std::stoi(first), std::stoi(last)});
  }
  return all;
}

// Removes the blanks on both sides, so that the reader's "   101  " compares as "101". An
// identifier of blanks only is caught first, since substr with npos as start would throw.
std::string stripped(const std::string& id) {
  const std::size_t from = id.find_first_not_of(' ');
  return from == std::string::npos ? std::string() : console::trimmed(id.substr(from));
}

struct ArchiveCase {
  const char* file;
  Peer peer;
};

class ArchiveFiles : public ::testing::TestWithParam<ArchiveCase> {};

// Reduces each series to its identifier and years and compares the list with the peer's, either
// directly or after undoing the one difference named for the file.
TEST_P(ArchiveFiles, SeriesAsTheFieldReadsThem) {
  const ArchiveCase& c = GetParam();
  TestDiagnostics t;
  auto file = testing::archive_file(c.file);
  ASSERT_TRUE(file);
  std::vector<Span> ours;
  for (const Series& s : read_all(t, *file, measurement()))
    ours.push_back({stripped(s.id), s.first, s.first + static_cast<int>(s.values.size()) - 1});
  const std::vector<Span> peer = peer_series(c.file);
  switch (c.peer) {
    case Peer::Agrees: EXPECT_EQ(ours, peer); break;
    case Peer::JoinsBlocks: {
      std::vector<Span> joined;
      for (const Span& s : ours) {
        // Only neighbouring blocks with the same identifier are joined, and the result spans the
        // gap between them: 1800-1850 followed by 1870-1900 becomes 1800-1900. The minimum and
        // maximum make the order of the blocks irrelevant.
        if (!joined.empty() && joined.back().id == s.id) {
          joined.back().first = std::min(joined.back().first, s.first);
          joined.back().last = std::max(joined.back().last, s.last);
        } else {
          joined.push_back(s);
        }
      }
      // The unjoined lists must differ; otherwise the file belongs under Agrees and the label says
      // nothing.
      EXPECT_NE(ours, peer);
      EXPECT_EQ(joined, peer);
      break;
    }
    // Exactly one series may differ, and only by a start ten years later, since one skipped line
    // is one decade. Its end and its identifier must still agree.
    case Peer::SkipsNanLine: {
      ASSERT_EQ(ours.size(), peer.size());
      int differ = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == peer[i]) continue;
        ++differ;
        EXPECT_EQ(ours[i].id, peer[i].id);
        EXPECT_EQ(ours[i].first, peer[i].first + 10);
        EXPECT_EQ(ours[i].last, peer[i].last);
      }
      EXPECT_EQ(differ, 1);
      break;
    }
    // The peer list is empty, so there is nothing to compare. The first year below -999 confirms
    // that the file does have the years that explain it.
    case Peer::CannotReadYear:
      EXPECT_TRUE(peer.empty());
      ASSERT_FALSE(ours.empty());
      EXPECT_LT(ours.front().first, -999);
      break;
  }
  EXPECT_EQ(t.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Itrdb, ArchiveFiles,
    ::testing::Values(ArchiveCase{"alge001.rwl", Peer::Agrees}, ArchiveCase{"ausl020.rwl", Peer::JoinsBlocks},
                      ArchiveCase{"ausl051.rwl", Peer::SkipsNanLine}, ArchiveCase{"az621.rwl", Peer::Agrees},
                      ArchiveCase{"bgd002.rwl", Peer::Agrees}, ArchiveCase{"brit039.rwl", Peer::CannotReadYear},
                      ArchiveCase{"cana7rw.rwl", Peer::Agrees}, ArchiveCase{"fran10.rwl", Peer::Agrees},
                      ArchiveCase{"mar048.rwl", Peer::Agrees}, ArchiveCase{"mong004.rwl", Peer::Agrees},
                      ArchiveCase{"mong007e.rwl", Peer::Agrees}, ArchiveCase{"morc014.rwl", Peer::Agrees},
                      ArchiveCase{"nepa001.rwl", Peer::Agrees}, ArchiveCase{"newz010.rwl", Peer::JoinsBlocks},
                      ArchiveCase{"newz052.rwl", Peer::Agrees}, ArchiveCase{"roma009.rwl", Peer::JoinsBlocks},
                      ArchiveCase{"russ040i.rwl", Peer::Agrees}, ArchiveCase{"turk033.rwl", Peer::Agrees},
                      ArchiveCase{"ut567.rwl", Peer::Agrees}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so the name is cut at the dot:
      // "ut567.rwl" becomes "ut567".
      std::string n = p.param.file;
      return n.substr(0, n.find('.'));
    });

}  // namespace
}  // namespace velmar::datafiles
