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
                      Escape{"a\\b", "\"a\\\\\\\\b\""}, Escape{"/x/y", "\"/x/y\""},
                      Escape{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""}, Escape{std::string("\0", 1), "\"\\u0000\""},
                      Escape{"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
                      // Valid UTF-8 passes as it is, up to four bytes.
                      Escape{"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""}, Escape{"\xe2\x82\xac", "\"\xe2\x82\xac\""},
                      Escape{"\xf0\x9f\x8c\xb2", "\"\xf0\x9f\x8c\xb2\""},
                      // Bytes that are not UTF-8 are the text \xHH, never the
                      // character of the same number, which a name may hold.
                      Escape{"\xe9t\xe9", "\"\\\\xe9t\\\\xe9\""}, Escape{"\xc3", "\"\\\\xc3\""},
                      Escape{"\xc0\xaf", "\"\\\\xc0\\\\xaf\""},                        // overlong
                      Escape{"\xe0\x80\xaf", "\"\\\\xe0\\\\x80\\\\xaf\""},             // overlong in three
                      Escape{"\xf0\x80\x80\xaf", "\"\\\\xf0\\\\x80\\\\x80\\\\xaf\""},  // and in four
                      Escape{"\xed\xa0\x80", "\"\\\\xed\\\\xa0\\\\x80\""},             // a surrogate
                      Escape{"\xf4\x90\x80\x80", "\"\\\\xf4\\\\x90\\\\x80\\\\x80\""},  // past U+10FFFF
                      Escape{"\xe2\x82", "\"\\\\xe2\\\\x82\""},                        // cut short
                      // A backslash and x in a name stays apart from an escape.
                      Escape{"\\xe9", "\"\\\\\\\\xe9\""}));

// The text a JSON reader gets from a quoted string (the escapes the writer
// uses; \u as UTF-8, below U+0800 as these names need).
std::string read_back(const std::string& json) {
  std::string text;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      text += json[i];
      continue;
    }
    const char e = json[++i];
    if (e == 'u') {
      const unsigned cp = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (cp < 0x80) {
        text += static_cast<char>(cp);
      } else {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else {
      text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
    }
  }
  return text;
}

// Different names never read back as the same text.
TEST(JsonString, DifferentNamesStayDifferentOnceRead) {
  const std::string names[] = {"lat\xe9.rwl", "lat\xc3\xa9.rwl", "lat\\xe9.rwl", "lat\\\xe9.rwl", "lat\\\\xe9.rwl"};
  for (const std::string& a : names)
    for (const std::string& b : names)
      if (&a != &b) {
        EXPECT_NE(read_back(json_string(a)), read_back(json_string(b))) << a << " " << b;
      }
}

TEST(JsonNumber, ShortestFormThatReadsBack) {
  EXPECT_EQ(json_number(1.0f), "1");
  EXPECT_EQ(json_number(1.5f), "1.5");
  EXPECT_EQ(json_number(0.1f), "0.1");
  EXPECT_EQ(json_number(-2.5f), "-2.5");
  EXPECT_EQ(json_number(0.0f), "0");
}

}  // namespace
}  // namespace velmar::commands
