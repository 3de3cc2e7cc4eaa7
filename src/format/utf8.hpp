// UTF-8 read and written in one place, for every room that must tell valid
// text from stray bytes (names in the record, the editor's line, the
// companions' XML).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::console {

struct Utf8Char {
  std::size_t length;  // 0: the bytes there are not valid UTF-8
  char32_t code_point;
};

// The character at bytes[at] (at < bytes.size()). Overlong forms,
// surrogates and code points past U+10FFFF are not valid.
Utf8Char utf8_at(std::string_view bytes, std::size_t at);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace velmar::console
