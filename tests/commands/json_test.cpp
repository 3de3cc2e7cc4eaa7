#include "commands/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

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
  // A float is written as the float it is, not as the double it widens to.
  EXPECT_EQ(json_number(0.1), "0.1");
  EXPECT_EQ(json_number(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(JsonNumber, WhatJsonCannotHoldIsNull) {
  for (const double v : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    EXPECT_EQ(json_number(v), "null") << v;
    EXPECT_EQ(json_number(static_cast<float>(v)), "null") << v;
  }
  EXPECT_EQ(json_number(static_cast<float>(1e40)), "null");  // a weight past the float range
}

TEST(JsonWriter, PlacesCommasBlanksAndLineEnds) {
  using Style = JsonWriter::Style;
  JsonWriter j;
  j.begin_object(Style::Lines);
  j.member("a", 1).member("b", "x").member("c", true).member("d", std::optional<double>());
  j.key("list").begin_array(Style::Lines);
  j.begin_object().member("k", 1.5f).member("m", std::optional<int>(7)).end_object();
  j.begin_object().end_object();
  j.end_array();
  j.key("none").begin_array(Style::Lines).end_array();
  j.key("names").strings({"p", "q"});
  j.key("empty").strings({});
  j.key("inner").begin_object().key("deep").begin_array().value(2).value(nullptr).end_array().end_object();
  j.end_object();
  EXPECT_EQ(j.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": \"x\",\n"
            "  \"c\": true,\n"
            "  \"d\": null,\n"
            "  \"list\": [\n"
            "    {\"k\": 1.5, \"m\": 7},\n"
            "    {}\n"
            "  ],\n"
            "  \"none\": [],\n"
            "  \"names\": [\"p\", \"q\"],\n"
            "  \"empty\": [],\n"
            "  \"inner\": {\"deep\": [2, null]}\n"
            "}");
}

TEST(ReadJson, ReadsBackWhatTheWriterWrote) {
  JsonWriter j;
  j.begin_object(JsonWriter::Style::Lines)
      .member("name", "a\"b\\c\td\x01")
      .member("real", 0.1f)
      .member("none", nullptr)
      .member("yes", true);
  j.key("list").begin_array(JsonWriter::Style::Lines).begin_object().member("k", 2).end_object().end_array();
  j.end_object();
  const std::optional<JsonValue> v = read_json(j.text() + "\n");
  ASSERT_TRUE(v) << j.text();
  // The text the string holds: a backslash is doubled, to stay apart from \xHH.
  EXPECT_EQ((*v)["name"].text, "a\"b\\\\c\td\x01");
  EXPECT_EQ((*v)["real"].scalar(), "0.1");
  EXPECT_EQ((*v)["none"].type, JsonValue::Type::Null);
  EXPECT_EQ((*v)["none"].scalar(), "");
  EXPECT_EQ((*v)["yes"].scalar(), "true");
  ASSERT_EQ((*v)["list"].items.size(), 1u);
  EXPECT_EQ((*v)["list"].items[0]["k"].scalar(), "2");
  EXPECT_EQ((*v)["absent"]["deeper"].type, JsonValue::Type::Null);
}

TEST(ReadJson, UnicodeEscapesBecomeUtf8) {
  const std::optional<JsonValue> v = read_json(R"(["\u00e9\u20ac\ud83c\udf32\/"])");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->items.at(0).text, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8c\xb2/");
}

TEST(ReadJson, RefusesWhatIsNoDocument) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  for (const std::string& bad :
       std::vector<std::string>{"", "{", "{\"a\": 1,}", "[1 2]", "{\"a\" 1}", "\"open", "\"a\x01\"", "[\"\\q\"]",
                                "[\"\\u12\"]", "[\"\\ud800\"]", "[\"\\udc00\"]", "[1] x", "nul", "[01x]", "[-]", deep})
    EXPECT_FALSE(read_json(bad)) << bad;
  EXPECT_TRUE(read_json(std::string(20, '[') + std::string(20, ']')));
}

}  // namespace
}  // namespace velmar::commands
