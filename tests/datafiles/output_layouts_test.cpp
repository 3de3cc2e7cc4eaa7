// The new file in the measurement layout and as a CSV table: the lines byte
// for byte, and the values the program's readers give back, equal to those
// of the compact new file at both precisions.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::buffer;
using testing::Capture;
using testing::data_file;
using testing::read_all;
using testing::Reader;
using testing::Series;
using testing::TestDiagnostics;

const Reader kMeasurement = [](console::Diagnostics& d, console::LineSource& f, SeriesRecord& r, ValueBuffer& v) {
  TRRW(d, f, r, v, DecadeLayout::Measurement);
};
const Reader kCompact = [](console::Diagnostics& d, console::LineSource& f, SeriesRecord& r, ValueBuffer& v) {
  DATR(d, f, r, v);
};

struct Written {
  const char* name;
  std::string id;
  int first;
  std::vector<float> values;
  int decimals;
  std::vector<std::string> lines;
};

class MeasurementLines : public ::testing::TestWithParam<Written> {};

TEST_P(MeasurementLines, ByteForByteAndReadBack) {
  const Written& c = GetParam();
  Capture out;
  EXPECT_EQ(write_measurement(c.id, static_cast<int>(c.values.size()), buffer(c.values), c.first, c.decimals, out), "");
  EXPECT_EQ(out.lines, c.lines);

  std::string text;
  for (const auto& l : out.lines) text += l + "\r\n";
  TestDiagnostics diag;
  auto f = testing::text_file(text);
  const std::vector<Series> back = read_all(diag, *f, kMeasurement);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].id, console::fixed(c.id, 8).substr(0, c.first < -999 ? 7 : 8) + (c.first < -999 ? " " : ""));
  EXPECT_EQ(back[0].first, c.first);
  ASSERT_EQ(back[0].values.size(), c.values.size());
  for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(back[0].values[i], c.values[i], 1e-6f) << i;
  EXPECT_EQ(diag.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Writer, MeasurementLines,
    ::testing::Values(
        Written{"HundredthsMarkerOnTheLastLine",
                "ABC01",
                1596,
                {1.23f, 0.45f, 2.5f, 0.0f, 1.0f},
                2,
                {"ABC01   1596   123    45   250     0", "ABC01   1600   100   999"}},
        // thousandths asked for by how the series was read
        Written{"ThousandthsAsRead",
                "ABC01",
                1596,
                {1.23f, 0.45f, 2.5f, 0.0f, 1.0f},
                3,
                {"ABC01   1596  1230   450  2500     0", "ABC01   1600  1000 -9999"}},
        // finer than hundredths: thousandths, 0.999 among them
        Written{"FinerValuesGoToThousandths", "T", 1990, {0.999f, 1.234f}, 2, {"T       1990   999  1234 -9999"}},
        // 9.99 mm in hundredths would be the end marker 999
        Written{"HundredthMarkerValueInThousandths", "M", 2000, {9.99f}, 0, {"M       2000  9990 -9999"}},
        // a full last line puts the marker on a line of its own
        Written{"MarkerAfterAFullDecade",
                "D",
                1990,
                std::vector<float>(10, 0.5f),
                2,
                {"D       1990    50    50    50    50    50    50    50    50    50    50", "D       2000   999"}},
        // decades before year one run ...-10 to ...-1
        Written{"NegativeYears",
                "NEG",
                -12,
                {0.1f, 0.2f, 0.3f},
                2,
                {"NEG      -12    10    20", "NEG      -10    30   999"}},
        // a year below -999 takes column 8: seven characters of identifier
        Written{"FiveColumnYear",
                "ABCDEFGH",
                -1001,
                {0.11f, 0.22f},
                2,
                {"ABCDEFG-1001    11", "ABCDEFG-1000    22   999"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MeasurementWriter, RefusesWhatTheLayoutCannotHoldAndWritesNothing) {
  struct Case {
    std::vector<float> values;
    std::string id;
    int first;
    const char* why;
  };
  const Case cases[] = {
      {{0.1234f}, "A", 1950, "finer than thousandths"},
      {{-9.999f}, "A", 1950, "would read as its end markers"},
      {{-0.999f}, "A", 1950, "would read as its end markers"},
      {{10000.0f}, "A", 1950, "do not fit"},
      {{1.0f}, "A", 9999, "its years do not fit"},
      {{1.0f}, "A", -10000, "its years do not fit"},
      {{1.0f}, "ABCDEFG-", 1950, "ends in '-'"},
  };
  for (const Case& c : cases) {
    Capture out;
    const std::string why =
        write_measurement(c.id, static_cast<int>(c.values.size()), buffer(c.values), c.first, 0, out);
    EXPECT_NE(why.find(c.why), std::string::npos) << c.why << ": " << why;
    EXPECT_TRUE(out.lines.empty()) << c.why;
  }
}

TEST(CsvWriter, YearColumnNamesAndEmptyCells) {
  Capture out;
  write_csv({{"A1      ", 1950, {0.54f, 1.2f}}, {"B,2", 1951, {0.0f, -0.0f, 1.234f}}, {" C\"3", 1949, {0.001f}}}, out);
  EXPECT_EQ(out.lines, (std::vector<std::string>{"year,A1,\"B,2\",\" C\"\"3\"", "1949,,,0.001", "1950,0.54,,",
                                                 "1951,1.2,0,", "1952,,0,", "1953,,1.234,"}));
}

// The CSV table read back, column by column: identifier, first year, values.
std::vector<Series> read_csv(const std::vector<std::string>& lines) {
  std::vector<Series> all;
  std::istringstream header(lines.at(0));
  std::string cell;
  std::getline(header, cell, ',');
  while (std::getline(header, cell, ',')) all.push_back({console::fixed(cell, 8), 0, {}});
  for (std::size_t r = 1; r < lines.size(); ++r) {
    std::istringstream row(lines[r] + ",");
    std::getline(row, cell, ',');
    const int year = std::stoi(cell);
    for (Series& s : all) {
      std::getline(row, cell, ',');
      if (cell.empty()) continue;
      float v = 0;
      std::from_chars(cell.data(), cell.data() + cell.size(), v);
      if (s.values.empty()) s.first = year;
      s.values.push_back(v);
    }
  }
  return all;
}

// Values as the readers give them: the measurement reader scales
// thousandths by 0.1, which can leave the last bit of a float apart from
// the compact reader's; the same decimals are the same value.
std::vector<long long> decimals_of(const std::vector<float>& values) {
  std::vector<long long> out;
  for (float v : values) out.push_back(std::llround(static_cast<double>(v) * 1e5));
  return out;
}

// A collection written as the compact new file, then in each other layout
// from it as the run does: every value as the compact file reads it.
class RoundTrips : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrips, GiveTheCompactNewFilesValues) {
  TestDiagnostics diag;
  auto data = data_file(GetParam());
  ASSERT_TRUE(data);
  std::vector<int> decimals;
  auto compact = console::LineFile::scratch();
  ValueBuffer values;
  for (;;) {
    SeriesRecord rec;
    TRRW(diag, *data, rec, values, DecadeLayout::Measurement);
    if (rec.length < 1) break;
    ASSERT_TRUE(WRTCMP(rec.id, rec.length, values, rec.first_year, *compact));
    decimals.push_back(rec.decimals);
  }
  compact->rewind();
  const std::vector<Series> expected = read_all(diag, *compact, kCompact);
  ASSERT_FALSE(expected.empty());

  auto measured = console::LineFile::scratch();
  EXPECT_EQ(write_in_layout(OutputLayout::Measurement, diag, *compact, decimals, *measured), "");
  measured->rewind();
  const std::vector<Series> from_measurement = read_all(diag, *measured, kMeasurement);

  Capture table;
  EXPECT_EQ(write_in_layout(OutputLayout::Csv, diag, *compact, decimals, table), "");
  const std::vector<Series> from_csv = read_csv(table.lines);

  for (const auto* got : {&from_measurement, &from_csv}) {
    ASSERT_EQ(got->size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ((*got)[k].id, expected[k].id);
      EXPECT_EQ((*got)[k].first, expected[k].first) << expected[k].id;
      EXPECT_EQ(decimals_of((*got)[k].values), decimals_of(expected[k].values)) << expected[k].id;
    }
  }
  EXPECT_EQ(diag.out, "");
}

INSTANTIATE_TEST_SUITE_P(Writer, RoundTrips,
                         ::testing::Values("ca533.rwl", "ca533_thou.rwl", "co021.rwl", "co021_thou.rwl", "mixed.rwl"),
                         [](const auto& p) {
                           std::string n = p.param;
                           for (char& ch : n)
                             if (ch == '.' || ch == '_') ch = 'X';
                           return n;
                         });

}  // namespace
}  // namespace velmar::datafiles
