// The field reader's quick path for plain digit fields must give exactly the
// float the general path (correctly rounded decimal conversion) gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "format/fields.hpp"

namespace velmar::console {
namespace {

float correctly_rounded(const std::string& digits, bool negative, int decimals) {
  std::string text = (negative ? "-" : "") + digits + "e-" + std::to_string(decimals);
  return std::strtof(text.c_str(), nullptr);
}

TEST(FieldsExact, PlainDigitFieldsRoundOnceToTheNearestFloat) {
  std::mt19937_64 rng(20261223);
  for (int n = 0; n < 200000; ++n) {
    const int length = 1 + static_cast<int>(rng() % 15);
    std::string digits;
    for (int k = 0; k < length; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int decimals = static_cast<int>(rng() % 8);
    const bool negative = rng() % 2;
    std::string field = std::string(rng() % 3, ' ') + (negative ? "-" : "") + digits;
    auto got = read_real(field, decimals);
    ASSERT_TRUE(got) << field;
    const float want = correctly_rounded(digits, negative, decimals);
    ASSERT_EQ(std::signbit(*got), std::signbit(want)) << field << " d=" << decimals;
    ASSERT_EQ(*got, want) << field << " d=" << decimals;
  }
}

TEST(FieldsExact, HalfwayQuotientsAreRoundedToEven) {
  // 16777217 lies halfway between two floats: the tie goes to even.
  EXPECT_EQ(*read_real("16777217", 0), 16777216.0f);
  EXPECT_EQ(*read_real("16777219", 0), 16777220.0f);
  EXPECT_TRUE(std::signbit(*read_real("-0", 2)));
}

}  // namespace
}  // namespace velmar::console
