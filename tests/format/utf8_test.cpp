/*
 * Checks the UTF-8 decoder against a table of byte sequences, then checks the encoder by reading
 * its output back with that decoder. The table has to hold for the second test to mean anything,
 * since an error shared by both directions would cancel out there.
 */
#include "format/utf8.hpp"

#include <gtest/gtest.h>

namespace velmar::console {
namespace {

struct Decoded {
  std::string bytes;
  // Zero means the bytes are not a valid character; the code point of such a row is not compared.
  std::size_t length;
  char32_t code_point;
};

class Utf8At : public ::testing::TestWithParam<Decoded> {};

TEST_P(Utf8At, TellsValidTextFromStrayBytes) {
  const Utf8Char c = utf8_at(GetParam().bytes, 0);
  EXPECT_EQ(c.length, GetParam().length);
  if (c.length != 0) {
    EXPECT_EQ(static_cast<unsigned>(c.code_point), static_cast<unsigned>(GetParam().code_point));
  }
}

// Valid rows sit at the edges of each length, such as 0x80 and 0x7FF for two bytes. The overlong
// rows carry the value just below an edge: C1 BF would give 0x7F, which fits in one byte. The NUL
// row needs an explicit length, or its string would be empty.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8At,
    ::testing::Values(Decoded{"A", 1, U'A'}, Decoded{std::string("\0", 1), 1, 0}, Decoded{"\xc2\x80", 2, 0x80},
                      Decoded{"\xdf\xbf", 2, 0x7FF}, Decoded{"\xe0\xa0\x80", 3, 0x800},
                      Decoded{"\xef\xbf\xbf", 3, 0xFFFF}, Decoded{"\xf0\x90\x80\x80", 4, 0x10000},
                      Decoded{"\xf4\x8f\xbf\xbf", 4, 0x10FFFF}, Decoded{"\x80", 0, 0},        // a continuation alone
                      Decoded{"\xc1\xbf", 0, 0},                                              // overlong in two
                      Decoded{"\xe0\x9f\xbf", 0, 0},                                          // overlong in three
                      Decoded{"\xf0\x8f\xbf\xbf", 0, 0},                                      // overlong in four
                      Decoded{"\xed\xa0\x80", 0, 0},                                          // a surrogate
                      Decoded{"\xed\x9f\xbf", 3, 0xD7FF}, Decoded{"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
                      Decoded{"\xf5\x80\x80\x80", 0, 0}, Decoded{"\xe2\x82", 0, 0},           // cut short
                      Decoded{"\xe2\x28\xac", 0, 0}));

TEST(AppendUtf8, WritesWhatTheDecoderReadsBack) {
  // The smallest and largest code points of the two, three and four byte forms, where a wrong
  // limit would change the length.
  for (char32_t cp : {char32_t{0x41}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                      char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string bytes;
    append_utf8(bytes, cp);
    const Utf8Char c = utf8_at(bytes, 0);
    EXPECT_EQ(c.length, bytes.size()) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(static_cast<unsigned>(c.code_point), static_cast<unsigned>(cp));
  }
}

}  // namespace
}  // namespace velmar::console
