/*
 * Runs layout strings and item lists through format and compares the resulting records character
 * for character. A table of single fields fixes width, sign and rounding. The tests after it cover
 * how control moves through a layout: tabs, slashes, running out of items, and reversion to a
 * group. The last ones check that layouts built at run time and the integer column shortcuts agree
 * with that ordinary path.
 */
#include "format/layout.hpp"

#include <gtest/gtest.h>

using namespace velmar::console;

namespace {

// The list is taken by value so that a call can pass a braced list or a named vector. Only the
// records are returned, so a test that needs keep_open has to call format itself.
std::vector<std::string> lines(std::string_view layout, std::vector<Item> list) { return format(layout, list).lines; }

struct FieldCase {
  const char* layout;
  Item value;
  const char* expected;
};

class SingleField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SingleField, WritesExactly) {
  const FieldCase& c = GetParam();
  // Comparing whole vectors also checks that one field makes exactly one record.
  EXPECT_EQ(lines(c.layout, {c.value}), std::vector<std::string>{c.expected}) << c.layout;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, SingleField,
    ::testing::Values(FieldCase{"I6", 1983LL, "  1983"}, FieldCase{"I4", -999LL, "-999"},
                      FieldCase{"I3", 1000LL, "***"}, FieldCase{"I4", -1000LL, "****"}, FieldCase{"I3.3", 7LL, "007"},
                      FieldCase{"I2.2", 5LL, "05"}, FieldCase{"I5.4", 2001LL, " 2001"}, FieldCase{"I3.0", 0LL, "   "},
                      FieldCase{"F5.3", -0.123, "-.123"}, FieldCase{"F5.3", 0.123, "0.123"},
                      FieldCase{"F4.3", 0.123, ".123"}, FieldCase{"F7.0", 1234.0, "  1234."},
                      FieldCase{"F7.0", 400.0, "   400."}, FieldCase{"F5.2", 0.125, " 0.13"},
                      FieldCase{"F5.2", -0.125, "-0.13"}, FieldCase{"F7.2", 35.0, "  35.00"},
                      FieldCase{"F7.2", -0.001, "  -0.00"}, FieldCase{"F7.2", -0.0, "   0.00"},
                      FieldCase{"F4.2", 99.5, "****"}, FieldCase{"F7.2", 1.005, "   1.00"},  // 1.005 is below the half
                      FieldCase{"F6.1", 2.25, "   2.3"}, FieldCase{"F6.1", 2.35, "   2.4"},  // 2.35 is above it
                      FieldCase{"F3.0", 0.5, " 1."}, FieldCase{"F3.0", -0.5, "-1."}, FieldCase{"F2.0", 0.3, "0."},
                      FieldCase{"F7.2", 9.999, "  10.00"}, FieldCase{"F10.2", 100.0f, "    100.00"},
                      FieldCase{"A", std::string("ab "), "ab "}, FieldCase{"A2", std::string("abc"), "ab"},
                      FieldCase{"A5", std::string("ab"), "   ab"}),
    [](const ::testing::TestParamInfo<FieldCase>& p) { return std::to_string(p.index); });

TEST(Layout, LiteralsSkipsAndTabs) {
  EXPECT_EQ(lines("'abc', 2X, 'd'", {}), std::vector<std::string>{"abc  d"});
  // T counts columns from 1 and only moves the position: XY replaces columns 3 and 4, and the ef
  // already written stays.
  EXPECT_EQ(lines("'abcdef', T3, 'XY'", {}), std::vector<std::string>{"abXYef"});
  // A tab past the end fills the gap with blanks, here columns 3 to 5.
  EXPECT_EQ(lines("'ab', T6, 'c'", {}), std::vector<std::string>{"ab   c"});
  EXPECT_EQ(lines("'it''s'", {}), std::vector<std::string>{"it's"});
  std::string rule = " ";
  for (int i = 0; i < 39; ++i) rule += "[]";
  EXPECT_EQ(lines("1X, 39('[]')", {}), std::vector<std::string>{rule});
}

TEST(Layout, SlashesMakeRecords) {
  // Each slash ends the current record, even an empty one, so three slashes give four records.
  EXPECT_EQ(lines("/, 'a', /, /, 'b'", {}), (std::vector<std::string>{"", "a", "", "b"}));
  EXPECT_EQ(lines("'x', I3, ' y'", {5LL}), std::vector<std::string>{"x  5 y"});
}

TEST(Layout, StopsAtFirstItemWantedWhenNoneLeft) {
  // Literals are still written after the last item is used. Output stops at the second I3, so '
  // and' appears and ' more' does not.
  EXPECT_EQ(lines("I3, ' and', I3, ' more'", {1LL}), std::vector<std::string>{"  1 and"});
}

TEST(Layout, ReversionToLastGroup) {
  std::vector<Item> v;
  for (int i = 1; i <= 12; ++i) v.push_back(static_cast<long long>(i));
  // Ten values fill the first pass of 10I3. The other two go back to that group and not to the
  // start of the layout, so the heading is not repeated.
  EXPECT_EQ(lines("/, 'Lengths:', /, (10I3)", v),
            (std::vector<std::string>{"", "Lengths:", "  1  2  3  4  5  6  7  8  9 10", " 11 12"}));
  std::vector<Item> pairs;
  for (int i = 1; i <= 9; ++i) {
    pairs.push_back(static_cast<long long>(i));
    pairs.push_back(static_cast<long long>(100 + i));
  }
  // A record takes eight pairs, so the ninth pair stands alone in the second record: 9 in four
  // columns, then 109 in five.
  auto out = lines("(8(I4, I5))", pairs);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], "   9  109");
  EXPECT_EQ(lines("(10I7)", {}), std::vector<std::string>{""});
}

TEST(Layout, DollarKeepsRecordOpen) {
  Records r = format("1X, A, A, $", items("Option", " =>"));
  EXPECT_TRUE(r.keep_open);
  EXPECT_EQ(r.lines, std::vector<std::string>{" Option =>"});
}

TEST(Layout, RefusalRecord) {
  std::string esc(1, '\x1b');
  Records r = format("1X, A, A, 70(' '), T73, 'INTEGER!', A, A, A", items(esc, "[1A", esc, "[1A", '\a'));
  ASSERT_EQ(r.lines.size(), 1u);
  // The blank, the escape byte and [1A take 5 columns, and the 70 blanks reach column 75. T73 then
  // steps back, so INTEGER! covers the last three blanks and 67 remain. Column 73 is index 72 in
  // the substr check below.
  std::string expected = " " + esc + "[1A" + std::string(67, ' ') + "INTEGER!" + esc + "[1A" + "\a";
  EXPECT_EQ(r.lines[0], expected);
  EXPECT_EQ(r.lines[0].substr(72, 8), "INTEGER!");
}

}  // namespace

namespace {

// A layout built while the program runs is parsed when written: a fault in
// it throws, naming the layout, every time it is written (nothing of it is
// kept), and a good one is written as a literal would be.
TEST(Layout, BuiltAtRunTimeIsCheckedWhenWritten) {
  for (const char* bad : {"Q5", "'abc", "I", "(I5", "I5)", "F6", "T", "3"}) {
    for (int time = 0; time < 2; ++time) {
      try {
        lines(bad, {1LL});
        ADD_FAILURE() << bad << " was written";
      } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::string(" in ") + bad), std::string::npos) << e.what();
      }
    }
  }
  std::vector<Item> list;
  for (long long v = 1; v <= 12; ++v) list.emplace_back(v);
  const Records r = format(columns_of_integers(5, 3).text(), list);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"  1  2  3  4  5", "  6  7  8  9 10", " 11 12"}));
}

// Integer columns written at once (the format's own shortcut for "(nIw)",
// and integer_records) give the records of the general walk, which an
// extra group around the field leads through.
TEST(Layout, IntegerColumnsAtOnceAreTheWalksRecords) {
  struct Case {
    int per_record, width;
    std::vector<long long> values;
  };
  // The last case has 161 values at 80 to a record: two full records and a third holding a single
  // 7.
  const Case cases[] = {
      {5, 3, {1, 2, 3, 4, 5, 6, 7}},            // a short last record
      {3, 2, {10, -5, 7, 100, -10, 0}},         // too wide: asterisks; a whole last record
      {26, 3, {999, -99, 1000}},                // fewer than one record
      {1, 6, {123456, -12345, 9999999}},        // one to a record
      {13, 6, {}},                              // none: one empty record
      {80, 1, std::vector<long long>(161, 7)},  // the narrowest field
  };
  for (const Case& c : cases) {
    std::vector<Item> list(c.values.begin(), c.values.end());
    // For 5 and 3 this builds (5(I3)).
    const std::string walked = "(" + std::to_string(c.per_record) + "(I" + std::to_string(c.width) + "))";
    const Records want = format(walked, list);
    EXPECT_EQ(format(columns_of_integers(c.per_record, c.width).text(), list).lines, want.lines) << walked;
    EXPECT_EQ(integer_records(c.per_record, c.width, c.values).lines, want.lines) << walked;
  }
}

// The log's record is the screen's without the leading blank.
TEST(Layout, ScreenTwinOfALogRecord) {
  const Records log = records("'Span', I5, /, 'next'", 7);
  // Only the first record gains the blank; the one after the slash stays as it was.
  EXPECT_EQ(on_screen(log).lines, (std::vector<std::string>{" Span    7", "next"}));
  EXPECT_EQ(after_an_empty_record(log).lines, (std::vector<std::string>{"", "Span    7", "next"}));
}

}  // namespace
