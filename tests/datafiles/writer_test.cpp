// WRTCMP: the header and value lines byte for byte, and what DATR reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::buffer;
using testing::Capture;
using testing::TestDiagnostics;

// Writes small series with WRTCMP, compares the header and value lines character by character, and
// reads written files back with DATR. Tests of the text collect lines in a Capture, while tests on
// a scratch file rewind it between writing and reading. Expected headers come from one padding
// helper, so a table row gives only the scale and format that end the line. The header holds one
// power of ten for the whole series, so the layout cases vary the values and watch how scale,
// column width and values per line change together.
std::vector<std::string> written(const std::vector<float>& v, std::string_view id = "ABC1", int first = 1950) {
  Capture c;
  EXPECT_TRUE(WRTCMP(id, static_cast<int>(v.size()), buffer(v), first, c));
  return c.lines;
}

// Pads the head to 68 columns so that the scale starts in column 69. With the 11 characters the
// tests pass, such as " -2(26F3.0)", the tilde lands in column 80; text of another length would
// move it.
std::string header(std::string_view head, std::string_view e_and_format) {
  return console::fixed(head, 68) + std::string(e_and_format) + "~";
}

TEST(Wrtcmp, WorkedExample) {
  const auto lines = written({1.23f, 0.45f, 2.5f});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], header("       3=N    1950=I ABC1", " -2(26F3.0)"));
  EXPECT_EQ(lines[0].size(), 80u);
  // With scale -2 the values become 123, 45 and 250. Three columns hold the widest, so 45 gets a
  // leading blank and 250 follows with no gap.
  EXPECT_EQ(lines[1], "123 45250");
}

TEST(Wrtcmp, DiskFileGetsCrLfAfterEveryLine) {
  auto file = console::LineFile::scratch();
  ASSERT_TRUE(WRTCMP("ABC1", 3, buffer({1.23f, 0.45f, 2.5f}), 1950, *file));
  file->rewind();
  std::string bytes;
  // The bar after each line makes a missing, extra or split line show up in the joined text.
  for (std::string line; file->read_line(line);) bytes += line + "|";
  EXPECT_EQ(bytes, header("       3=N    1950=I ABC1", " -2(26F3.0)") + "|123 45250|");
}

struct Layout {
  const char* name;
  std::vector<float> values;
  // Three columns of exponent, then eight of format.
  std::string e_and_format;
  std::vector<std::string> value_lines;
};

class Layouts : public ::testing::TestWithParam<Layout> {};

TEST_P(Layouts, Written) {
  const Layout& c = GetParam();
  const auto lines = written(c.values, "X", 1);
  // Stops here on an empty result, because begin() + 1 below needs a header line.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(68), c.e_and_format + "~");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.value_lines);
}

// Values per line are 80 divided by the column width, rounded down: 80 / 3 gives 26 and 80 / 6
// gives 13. Thirty values of width 3 therefore fill one line of 26 and leave 4 for the next.
INSTANTIATE_TEST_SUITE_P(
    Wrtcmp, Layouts,
    ::testing::Values(Layout{"AllZeros", {0, 0, 0}, "  0(80F1.0)", {"000"}},
                      // room for the sign: -0.5 gives -5 in two columns
                      Layout{"NegativeHalf", {-0.5f}, " -1(40F2.0)", {"-5"}},
                      Layout{"WholeNumbers", {12, 7, 130}, "  0(26F3.0)", {" 12  7130"}},
                      Layout{"ThirtyValuesOnTwoLines",
                             std::vector<float>(30, 1.23f),
                             " -2(26F3.0)",
                             {[] {
                                std::string s;
                                for (int i = 0; i < 26; ++i) s += "123";
                                return s;
                              }(),
                              "123123123123"}},
                      Layout{"SixColumns", {0.12345f, 1}, " -5(13F6.0)", {" 12345100000"}},
                      // a negative value that rounds to -100000 would need seven
                      // columns: one decimal fewer keeps it within six
                      Layout{"NegativeAtTheEdge", {-9.99999f, 1.23456f}, " -3(13F6.0)", {"-10000  1235"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Wrtcmp, IdentifierWithoutTrailingBlanksAndAtMost40) {
  EXPECT_EQ(written({1}, "AB      ")[0].substr(0, 24), "       1=N    1950=I AB ");
  // The identifier starts after 21 characters of counts and labels, and 47 columns remain before
  // the scale at 68. A 45-letter name is cut to 40, leaving 7 blanks.
  EXPECT_EQ(written({1}, "AB      ")[0].substr(21, 47), console::fixed("AB", 47));
  const std::string long_id(45, 'Q');
  EXPECT_EQ(written({1}, long_id)[0].substr(21, 47), console::fixed(std::string(40, 'Q'), 47));
}

TEST(Wrtcmp, NothingForAnEmptySeries) {
  Capture c;
  // Success with no lines at all: not even a header is put for zero values.
  EXPECT_TRUE(WRTCMP("E", 0, buffer({}), 1950, c));
  EXPECT_TRUE(c.lines.empty());
}

TEST(Wrtcmp, RefusesValuesNoPowerOfTenBringsWithinTheFields) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {1e30f, -1e30f, inf, std::numeric_limits<float>::quiet_NaN()}) {
    Capture c;
    // The leading 1 would fit by itself, so the second value must cause the refusal. The sink
    // stays empty, which means the values are checked before the header is put.
    EXPECT_FALSE(WRTCMP("BIG", 2, buffer({1, v}), 1950, c)) << v;
    EXPECT_TRUE(c.lines.empty());
  }
  // 1e21 still fits with P = -16
  Capture c;
  EXPECT_TRUE(WRTCMP("BIG", 1, buffer({1e21f}), 1950, c));
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[0].substr(68), " 21(80F1.0)~");
  EXPECT_EQ(c.lines[1], "1");
}

// What DATR gives back: identifier, first year, length, and the values to
// the scale's precision.
class RoundTrip : public ::testing::TestWithParam<std::vector<float>> {};

TEST_P(RoundTrip, DatrReadsBackWhatWasWritten) {
  const std::vector<float>& v = GetParam();
  auto file = console::LineFile::scratch();
  ASSERT_TRUE(WRTCMP("ROUNDTRIP9", static_cast<int>(v.size()), buffer(v), -250, *file));
  file->rewind();
  std::string head;
  ASSERT_TRUE(file->read_line(head));
  // The scale actually written sets the tolerance below, so it is taken from columns 69 to 71 of
  // the header. The second rewind lets DATR start at that header again.
  const int e = *console::read_int(console::cols(head, 69, 71));
  file->rewind();

  TestDiagnostics t;
  SeriesRecord rec;
  ValueBuffer back;
  DATR(t, *file, rec, back);
  EXPECT_EQ(t.out, "");
  // Ten characters were written, but the reader keeps eight.
  EXPECT_EQ(rec.id, "ROUNDTRI");
  EXPECT_EQ(rec.first_year, -250);
  ASSERT_EQ(rec.length, static_cast<int>(v.size()));
  // Rounding to the scale can move a value by half a step: with e = -2 that is 0.005. The small
  // relative term added below allows for float precision in large values.
  const double half_step = 0.5 * std::pow(10.0, e);
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_NEAR(back[static_cast<int>(i) + 1], v[i], half_step * 1.001 + 1e-6 * std::fabs(v[i])) << i;
  // A further read at the end of the file reports length 0, which is how callers know to stop.
  SeriesRecord end;
  DATR(t, *file, end, back);
  EXPECT_EQ(end.length, 0);
}

INSTANTIATE_TEST_SUITE_P(Wrtcmp, RoundTrip,
                         ::testing::Values(std::vector<float>{1.23f, 0.45f, 2.5f}, std::vector<float>{0, 0, 0, 0},
                                           std::vector<float>{-0.5f}, std::vector<float>{12, 7, 130},
                                           std::vector<float>{0.001f, 0.999f, 1.04f, 0.0f, 3.333f},
                                           std::vector<float>{-1.5f, 2.25f, -0.125f},
                                           std::vector<float>{12345.6f, 0.5f}, std::vector<float>{1e-7f, 2e-7f},
                                           std::vector<float>{-9.99999f, 1.23456f}, std::vector<float>(4096, 0.77f)));

}  // namespace
}  // namespace velmar::datafiles
