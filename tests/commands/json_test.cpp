#include "commands/json.hpp"

#include <gtest/gtest.h>

namespace velmar::commands {
namespace {

struct Escape {
  std::string bytes;
  std::string json;
};

class JsonString : public ::testing::TestWithParam<Escape> {};

TEST_P(JsonString, EscapesWhatJsonCannotCarry) { EXPECT_EQ(json_string(GetParam().bytes), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(
    Table, JsonString,
    ::testing::Values(Escape{"", "\"\""}, Escape{"ca533.rwl", "\"ca533.rwl\""}, Escape{"a\"b", "\"a\\\"b\""},
                      Escape{"a\\b", "\"a\\\\b\""}, Escape{"/x/y", "\"/x/y\""},
                      Escape{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""}, Escape{std::string("\0", 1), "\"\\u0000\""},
                      Escape{"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
                      // Valid UTF-8 passes as it is, up to four bytes.
                      Escape{"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""}, Escape{"\xe2\x82\xac", "\"\xe2\x82\xac\""},
                      Escape{"\xf0\x9f\x8c\xb2", "\"\xf0\x9f\x8c\xb2\""},
                      // Bytes that are not UTF-8 are read as Latin-1.
                      Escape{"\xe9t\xe9", "\"\\u00e9t\\u00e9\""}, Escape{"\xc3", "\"\\u00c3\""},
                      Escape{"\xc0\xaf", "\"\\u00c0\\u00af\""},                        // overlong
                      Escape{"\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},             // overlong in three
                      Escape{"\xf0\x80\x80\xaf", "\"\\u00f0\\u0080\\u0080\\u00af\""},  // and in four
                      Escape{"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},             // a surrogate
                      Escape{"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // past U+10FFFF
                      Escape{"\xe2\x82", "\"\\u00e2\\u0082\""}));                      // cut short

TEST(JsonNumber, ShortestFormThatReadsBack) {
  EXPECT_EQ(json_number(1.0f), "1");
  EXPECT_EQ(json_number(1.5f), "1.5");
  EXPECT_EQ(json_number(0.1f), "0.1");
  EXPECT_EQ(json_number(-2.5f), "-2.5");
  EXPECT_EQ(json_number(0.0f), "0");
}

}  // namespace
}  // namespace velmar::commands
