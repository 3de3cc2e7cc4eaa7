/*
 * Drives the parameter menu with scripted replies and checks both the values it returns and the
 * text it shows. Each script is fed through a string stream as if typed, a letter choosing an
 * option and the next line giving its number, and an empty line at the menu accepts the values.
 * Every script must therefore end with that empty line, or the dialogue runs out of input. The
 * value cases share one parameterised test, while the screen checks run the same dialogue and
 * search its output.
 */
#include "selection/setpar.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace velmar::selection {
namespace {

struct MenuCase {
  const char* replies;
  int target;
  float length, corr, sens;
};

class SetparMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SetparMenu, ReturnsTheAcceptedValues) {
  const MenuCase& c = GetParam();
  std::ostringstream out;
  std::istringstream in(c.replies);
  console::Console con(out, in);
  Parameters p;
  p.target = 99;  // nothing carries over from the caller
  p.length_weight = p.corr_weight = p.sens_weight = 7.0f;
  p.include_length = 123;
  SETPAR(con, p);
  EXPECT_EQ(p.target, c.target);
  // Exact comparison works because the expected weights, such as 1.5 and 2.25, have exact binary
  // forms.
  EXPECT_EQ(p.length_weight, c.length);
  EXPECT_EQ(p.corr_weight, c.corr);
  EXPECT_EQ(p.sens_weight, c.sens);
  // The menu does not set the include length, so the caller's value has to survive.
  EXPECT_EQ(p.include_length, 123);
}

// An empty number restores the default instead of keeping the current value: 35 and then an empty
// reply gives 20. A depth of -3 and a length weight of 0 also fall back to their defaults, while
// -9 sets a weight to zero and -1 is kept as a negative weight. Only the first letter of a choice
// counts, so TL acts as T.
INSTANTIATE_TEST_SUITE_P(
    Options, SetparMenu,
    ::testing::Values(MenuCase{"\n", 20, 1.0f, 1.5f, 0.5f}, MenuCase{"t\n35\n\n", 35, 1.0f, 1.5f, 0.5f},
                      MenuCase{"T\n35\nT\n\n\n", 20, 1.0f, 1.5f, 0.5f}, MenuCase{"T\n-3\n\n", 20, 1.0f, 1.5f, 0.5f},
                      MenuCase{"TL\n7\n\n", 7, 1.0f, 1.5f, 0.5f}, MenuCase{"L\n-9\n\n", 20, 0.0f, 1.5f, 0.5f},
                      MenuCase{"L\n3\nL\n0\n\n", 20, 1.0f, 1.5f, 0.5f}, MenuCase{"L\n\n\n", 20, 1.0f, 1.5f, 0.5f},
                      MenuCase{"S\n-1\n\n", 20, 1.0f, 1.5f, -1.0f}, MenuCase{"c\n2.25\n\n", 20, 1.0f, 2.25f, 0.5f},
                      MenuCase{"C\n-9\nS\n-9\n\n", 20, 1.0f, 0.0f, 0.0f},
                      // A number refused, then taken.
                      MenuCase{"T\nabc\n12\n\n", 12, 1.0f, 1.5f, 0.5f},
                      // Any other letter changes nothing.
                      MenuCase{"Q\nx\n\n", 20, 1.0f, 1.5f, 0.5f}));

// Carriage returns are dropped so that the expected text can be written with plain line ends.
std::string screen_of(const char* replies) {
  std::ostringstream out;
  std::istringstream in(replies);
  console::Console con(out, in);
  Parameters p;
  SETPAR(con, p);
  std::string s = out.str();
  std::erase(s, '\r');
  return s;
}

TEST(SetparScreen, MenuShowsTheCurrentValuesInTheirColumns) {
  const std::string s = screen_of("T\n35\nL\n-9\nS\n-1\n\n");
  // The record's first column is carriage control, so shown columns are one less.
  EXPECT_NE(s.find("\n  T  Target sample depth               35\n"), std::string::npos) << s;
  // The reply -9 is shown as the weight it stands for, 0.00, not as typed.
  EXPECT_NE(s.find("\n  L  Length in years                 0.00\n"), std::string::npos);
  EXPECT_NE(s.find("\n  S  Mean sensitivity               -1.00\n"), std::string::npos);
  EXPECT_NE(s.find("\n  C  Correlation with other series   1.50\n"), std::string::npos);
  EXPECT_NE(s.find("\nMENU OPTIONS                   Current values\n"), std::string::npos);
  EXPECT_NE(s.find("                                                  (Give -9 for zero weight)\n"
                   "Relative weight to give to ranking of series\n"
                   "  by LENGTH in years  <1.0> =>"),
            std::string::npos);
}

TEST(SetparScreen, ExplanationBeforeEveryMenu) {
  // The unknown letter Q brings the menu round a second time, so the explanation must be found
  // twice.
  const std::string s = screen_of("Q\n\n");
  std::string rule;
  // Thirty-nine pairs make a rule of 78 columns.
  for (int i = 0; i < 39; ++i) rule += "[]";
  const std::string expl =
      "\n" + rule + "\n\nWhere sample depth does not exceed the target, all series will be used.\n";
  const auto first = s.find(expl);
  ASSERT_NE(first, std::string::npos) << s;
  EXPECT_NE(s.find(expl, first + 1), std::string::npos);
  EXPECT_NE(s.find("if MERIDAX output is used, by CORRELATION and SENSITIVITY as well.\n"), std::string::npos);
}

}  // namespace
}  // namespace velmar::selection
