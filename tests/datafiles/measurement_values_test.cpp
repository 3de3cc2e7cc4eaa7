// Values of the measurement layout read as the general field reader reads
// them, whichever way of writing a field: in a whole decade of common
// fields, in a decade with one field of another kind, and on a line that
// starts inside its decade.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "console/fields.hpp"
#include "datafiles/readers.hpp"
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

}  // namespace
}  // namespace velmar::datafiles
