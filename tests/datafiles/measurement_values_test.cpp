// Values of the measurement layout read as the general field reader reads
// them, whichever way of writing a field: in a whole decade of common
// fields, in a decade with one field of another kind, and on a line that
// starts inside its decade.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "format/fields.hpp"
#include "format/layout.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::lines;
using testing::read_all;
using testing::TestDiagnostics;
using testing::text_file;

// Six columns each; none is a marker.
const std::vector<std::string> kFields = {
    "   198", "000123", "    -0", "  - 0 ", "     0", "     7", "999998", "   998", "  1000", "   -12", "  -998",
    "    -0", "  +345", "  12 3", " 1 2 3", "12    ", " 12   ", "1.5   ", "  .5  ", "-12.34", "9.98  ", " 9.984",
    "  0.01", "   99 ", "99    ", "  9990", " 99999", "+0    ", "  - 45", "1234.5", "     1", "100000",
};

float general(const std::string& field) { return *console::read_real(field, 2); }

// The values' bits: -0 is not 0.
std::vector<std::uint32_t> bits(const std::vector<float>& values) {
  std::vector<std::uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

std::vector<float> read_values(const std::vector<std::string>& file) {
  TestDiagnostics t;
  auto f = text_file(lines(file));
  const auto got = read_all(t, *f, [](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement);
  });
  return got.size() == 1 ? got[0].values : std::vector<float>{};
}

TEST(MeasurementValues, EveryWayOfWritingAFieldReadsAsTheGeneralReader) {
  for (std::size_t odd = 0; odd < kFields.size(); ++odd) {
    SCOPED_TRACE("field \"" + kFields[odd] + "\"");
    // A decade of common fields but one.
    std::string line = "AB12    1600";
    std::vector<float> want;
    for (int k = 0; k < 10; ++k) {
      const std::string& field = k == 3 ? kFields[odd] : "   150";
      line += field;
      want.push_back(general(field));
    }
    EXPECT_EQ(bits(read_values({line, "AB12    1610   999"})), bits(want));
    // The field alone on a line starting in its decade's last year.
    EXPECT_EQ(bits(read_values({"AB12    1609" + kFields[odd] + "   999"})), bits({general(kFields[odd])}));
  }
}

TEST(MeasurementValues, ADecadeOfCommonFieldsReadsEachOne) {
  std::string line = "AB12    1600";
  std::vector<float> want;
  for (std::size_t k = 0; k < 10; ++k) {
    line += kFields[k];
    want.push_back(general(kFields[k]));
  }
  EXPECT_EQ(bits(read_values({line, "AB12    1610   999"})), bits(want));
}

// A blank field in a whole decade is no value: after a marker that goes on
// it is a missing ring, as the marker is.
TEST(MeasurementValues, ABlankFieldInAWholeDecadeAfterAMarkerIsMissing) {
  TestDiagnostics t;
  MendedTally tally;
  auto f = text_file(
      lines({"AB12    1600   150   999         150   150   150   150   150   150   150", "AB12    1610   999"}));
  const auto got = read_all(t, *f, [&tally](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement, &tally);
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].values, (std::vector<float>{1.5f, 0, 0, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(tally[Mended::MissingRing].count, 2);
}

// The compact layout's whole-number fields read as the general reader reads them.
TEST(CompactValues, EveryWayOfWritingAFieldReadsAsTheGeneralReader) {
  const std::vector<std::string> fields = {"  7", " 12", "123", "000", "1 2", "12 ",
                                           "-1 ", " -0", "   ", "1.5", "+ 3", " 9 "};
  std::string values;
  for (const auto& field : fields) values += field;
  std::string header = console::fixed(console::format_int(static_cast<long long>(fields.size()), 8) + "=N" +
                                          console::format_int(1600, 8) + "=I CV01",
                                      68) +
                       "  0(12F3.0)~";
  TestDiagnostics t;
  auto f = text_file(lines({header, values}));
  const auto got = read_all(t, *f, [](auto& diag, auto& src, auto& rec, auto& v) { DATR(diag, src, rec, v); });
  ASSERT_EQ(got.size(), 1u);
  std::vector<float> want;
  // Scaling leaves any zero a plain 0.
  for (const auto& field : fields)
    want.push_back(*console::read_real(field, 0) == 0.0f ? 0.0f : *console::read_real(field, 0));
  EXPECT_EQ(bits(got[0].values), bits(want));
}

}  // namespace
}  // namespace velmar::datafiles
