/*
 * Turns UTF-8 bytes into code points and back, one character at a time. The reader takes the
 * length from the lead byte, adds six bits from each following byte and checks the value last; the
 * writer picks the length from the size of the code point.
 */
#include "format/utf8.hpp"

namespace velmar::console {

Utf8Char utf8_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t n = 0;
  char32_t least = 0;
  char32_t cp = 0;
  // C0 and C1 could only begin overlong forms, so they leave n at 0, as a stray continuation byte
  // does.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, least = 0x80, cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, least = 0x800, cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, least = 0x10000, cp = lead & 0x07u;
  }
  // Must come before the loop, which reads n bytes without looking at the end.
  if (n == 0 || at + n > bytes.size()) return {0, 0};
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return {0, 0};
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(k) & 0x3Fu);
  }
  // E0 80 80 passes the loop but gives 0, below 0x800; lead F4 can reach past 0x10FFFF.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {n, cp};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace velmar::console
