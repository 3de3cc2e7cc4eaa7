/*
 * Checks the helpers for fixed-width text, then the readers that turn fields and typed replies
 * into numbers. The text helpers change their argument in place, so those tests look at the string
 * after the call as well as at any result. The column readers return an optional, empty on
 * refusal. The free-format readers return a status and store through a reference, so their tests
 * also check when the variable must stay untouched.
 */
#include "format/text.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "format/fields.hpp"

using namespace velmar::console;

namespace {

TEST(Lastnb, CtrlZAfterTheTextBecomesABlank) {
  std::string t = std::string("AB") + kCtrlZ + "   ";
  EXPECT_EQ(LASTNB(t), 2);
  // The marker is overwritten and not removed, so the text keeps its length of six.
  EXPECT_EQ(t, "AB    ");
}

TEST(Lastnb, CtrlZInsideTheTextStays) {
  std::string t = std::string("A") + kCtrlZ + "B  ";
  // The result is the 1-based position of the last character that counts, here the B, and a Ctrl-Z
  // before it is left alone.
  EXPECT_EQ(LASTNB(t), 3);
  EXPECT_EQ(t[1], kCtrlZ);
}

TEST(Lastnb, BlankAndNulTextsAreEmpty) {
  // NULs are added as characters because a string literal converted to std::string would end at
  // the first one.
  std::string blanks(5, ' '), nuls(5, kNul), mixed = std::string("  ") + kNul + " ", empty;
  EXPECT_EQ(LASTNB(blanks), 0);
  EXPECT_EQ(LASTNB(nuls), 0);
  EXPECT_EQ(LASTNB(mixed), 0);
  EXPECT_EQ(LASTNB(empty), 0);
  std::string nul_tail = std::string("x") + kNul + kNul;
  EXPECT_EQ(LASTNB(nul_tail), 1);
}

TEST(Upcase, OnlyTheTwentySixLettersChange) {
  // The punctuation includes the neighbours of both letter ranges, @ and [ around A to Z and the
  // backquote and { around a to z, so a range that is one too wide fails here. The bytes above
  // 0x7F must come through unchanged.
  std::string t = "az AZ 09 {}[]@`~ \xe9\xe0\x84";
  UPCASE(t);
  EXPECT_EQ(t, "AZ AZ 09 {}[]@`~ \xe9\xe0\x84");
}

TEST(Squeez, RemovesBlanksAndNulsAndPads) {
  std::string t = std::string("MY FILE") + kNul + ".DAT   ";
  SQUEEZ(t);
  // The length is kept: 15 characters go in, 10 remain after squeezing, and 5 blanks fill the end.
  EXPECT_EQ(t, "MYFILE.DAT     ");
  std::string blank(6, ' ');
  SQUEEZ(blank);
  EXPECT_EQ(blank, "      ");
  std::string lead = "  ab";
  SQUEEZ(lead);
  EXPECT_EQ(lead, "ab  ");
}

TEST(Columns, PastTheEndReadsBlanks) {
  // Columns count from 1 and both ends are included, so 2 to 5 is four characters, two of them
  // past the end.
  EXPECT_EQ(cols("abc", 2, 5), "bc  ");
  EXPECT_EQ(col("abc", 4), ' ');
  EXPECT_EQ(col("abc", 0), ' ');
  EXPECT_EQ(fixed("abcdef", 3), "abc");
  EXPECT_EQ(fixed("ab", 4), "ab  ");
}

struct IntCase {
  const char* field;
  // An empty optional means the field is refused. A blank field is not refused: it reads as 0.
  std::optional<std::int32_t> expected;
};

class FixedInt : public ::testing::TestWithParam<IntCase> {};
TEST_P(FixedInt, Reads) { EXPECT_EQ(read_int(GetParam().field), GetParam().expected) << GetParam().field; }
// Blanks are skipped wherever they stand, even between sign and digits. Both ends of the 32-bit
// range are read and one past the top is refused. The lowest value is written as a subtraction
// because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(Fields, FixedInt,
                         ::testing::Values(IntCase{" 1983", 1983}, IntCase{"1 9 8 3", 1983}, IntCase{"     ", 0},
                                           IntCase{"", 0}, IntCase{" -12", -12}, IntCase{"+5", 5}, IntCase{"- 7", -7},
                                           IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483647 - 1},
                                           IntCase{"2147483648", std::nullopt}, IntCase{"99999999999", std::nullopt},
                                           IntCase{"12a", std::nullopt}, IntCase{"1.5", std::nullopt},
                                           IntCase{"5-", std::nullopt}, IntCase{" - ", std::nullopt},
                                           IntCase{"+", std::nullopt}));

struct RealCase {
  const char* field;
  // Decimals assumed when the field has no point: 1234 with 2 reads as 12.34, but 12.5 with 2
  // stays 12.5.
  int implied;
  std::optional<float> expected;
};

class FixedReal : public ::testing::TestWithParam<RealCase> {};
TEST_P(FixedReal, Reads) {
  const RealCase& c = GetParam();
  EXPECT_EQ(read_real(c.field, c.implied), c.expected) << c.field << " implied " << c.implied;
}
INSTANTIATE_TEST_SUITE_P(Fields, FixedReal,
                         ::testing::Values(RealCase{"  1234", 2, 12.34f}, RealCase{"  12.5", 2, 12.5f},
                                           RealCase{"   -25", 1, -2.5f}, RealCase{"    ", 3, 0.0f},
                                           RealCase{" 1 5 ", 0, 15.0f}, RealCase{" .555", 0, 0.555f},
                                           RealCase{"-.123", 0, -0.123f}, RealCase{"  7.", 2, 7.0f},
                                           // exponents are for replies, not for columns
                                           RealCase{"1.5E2", 0, std::nullopt}, RealCase{" .5-1", 0, std::nullopt},
                                           RealCase{"  1D0", 0, std::nullopt}, RealCase{"  - ", 1, std::nullopt},
                                           RealCase{"  . ", 0, std::nullopt}, RealCase{"abc", 0, std::nullopt},
                                           RealCase{"1.2.3", 0, std::nullopt}));

TEST(FreeFormat, FirstValueOnly) {
  std::int32_t i = -1;
  // A blank, a comma or a slash ends the value, and what follows is not read.
  EXPECT_EQ(read_free_int("12 34", i), FreeRead::Value);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(read_free_int("  12,34", i), FreeRead::Value);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(read_free_int("-3/", i), FreeRead::Value);
  EXPECT_EQ(i, -3);
}

TEST(FreeFormat, SlashEmptyAndRefusals) {
  // Neither a slash, an empty reply nor a refused one may store anything, so 77 has to survive
  // every call up to the last check of i.
  std::int32_t i = 77;
  EXPECT_EQ(read_free_int("/", i), FreeRead::Null);
  EXPECT_EQ(read_free_int("/A", i), FreeRead::Null);
  EXPECT_EQ(i, 77);
  EXPECT_EQ(read_free_int("", i), FreeRead::NoValue);
  EXPECT_EQ(read_free_int("          ", i), FreeRead::NoValue);
  EXPECT_EQ(read_free_int("3.5", i), FreeRead::Bad);
  EXPECT_EQ(read_free_int("YES", i), FreeRead::Bad);
  EXPECT_EQ(read_free_int("99999999999", i), FreeRead::Bad);
  EXPECT_EQ(i, 77);

  float r = -1;
  // A reply may carry an exponent, which read_real refuses in a column.
  EXPECT_EQ(read_free_real("1.5E2", r), FreeRead::Value);
  EXPECT_FLOAT_EQ(r, 150.0f);
  EXPECT_EQ(read_free_real("7", r), FreeRead::Value);
  EXPECT_FLOAT_EQ(r, 7.0f);
  EXPECT_EQ(read_free_real("2.5,1", r), FreeRead::Value);
  EXPECT_FLOAT_EQ(r, 2.5f);
  EXPECT_EQ(read_free_real("WORD", r), FreeRead::Bad);
  EXPECT_EQ(read_free_real("", r), FreeRead::NoValue);
}

TEST(WithoutMarker, AMessageReadsTheSameWithOrWithoutItsMarker) {
  const std::pair<std::string, std::string> cases[] = {
      {" >> Too many years", "Too many years"},
      {">>Too many years  ", "Too many years"},
      {"Too many years", "Too many years"},
      {"  >>   ", ""},
      {"", ""},
      {"A >> B", "A >> B"},  // only a leading marker is one
      {"> x", "> x"},
  };
  // Blanks at both ends go as well, so a message that is only a marker becomes empty.
  for (const auto& [message, reason] : cases) EXPECT_EQ(without_marker(message), reason) << message;
}

}  // namespace
