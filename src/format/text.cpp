/*
 * Edits and reads blank-padded text, in place or into new strings. The backward scan for the last
 * character that counts is the base: squeezing, fitting and trimming take their length from it,
 * since a 1-based position is also a count of characters. Reads by column accept columns outside
 * the line instead of failing. No state is kept between calls.
 */
#include "format/text.hpp"

#include <algorithm>

namespace velmar::console {

int LASTNB(std::string& text) {
  for (int i = static_cast<int>(text.size()); i >= 1; --i) {
    char& c = text[i - 1];
    // Once blanked, the Ctrl-Z fails the test below and the scan goes on to the left.
    if (c == kCtrlZ) c = ' ';
    if (c != ' ' && c != kNul) return i;
  }
  return 0;
}

int LASTNB(std::string_view text) {
  for (int i = static_cast<int>(text.size()); i >= 1; --i) {
    char c = text[i - 1];
    if (c != ' ' && c != kNul && c != kCtrlZ) return i;
  }
  return 0;
}

void UPCASE(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void SQUEEZ(std::string& text) {
  int n = std::min(LASTNB(text), 512);
  std::string work;
  work.reserve(n);
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ' && text[i] != kNul) work.push_back(text[i]);
  // Padding back to n makes the copy cover the whole scanned stretch, so no old characters stay
  // behind: "A B C" has n = 5, closes up to "ABC" and ends as "ABC" with two blanks.
  work.resize(n, ' ');
  std::copy(work.begin(), work.end(), text.begin());
}

void BLANKS(std::string& text) { std::fill(text.begin(), text.end(), ' '); }

std::string fit(std::string_view name, std::size_t len) {
  return fixed(name, std::max(len, static_cast<std::size_t>(LASTNB(name))));
}

std::string fixed(std::string_view text, std::size_t len) {
  std::string out(text.substr(0, std::min(len, text.size())));
  out.resize(len, ' ');
  return out;
}

std::string cols(std::string_view line, int from, int to) {
  if (to < from) return {};
  std::string out(static_cast<std::size_t>(to - from + 1), ' ');
  // Columns below 1 stay blank as well: columns 0 to 4 of "ABC" give a blank, ABC and a blank.
  for (int c = std::max(from, 1); c <= to; ++c)
    if (c <= static_cast<int>(line.size())) out[c - from] = line[c - 1];
  return out;
}

std::string_view field(std::string_view line, int from, int to) {
  const int size = static_cast<int>(line.size());
  from = std::max(from, 1);
  to = std::min(to, size);
  if (to < from) return {};
  return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

char col(std::string_view line, int c) { return (c >= 1 && c <= static_cast<int>(line.size())) ? line[c - 1] : ' '; }

std::string trimmed(std::string_view text) {
  return std::string(text.substr(0, static_cast<std::size_t>(LASTNB(text))));
}

std::string shown_name(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    // Unsigned, so bytes from 0x80 up, UTF-8 among them, pass as they are; a signed char would
    // compare as negative.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace velmar::console
