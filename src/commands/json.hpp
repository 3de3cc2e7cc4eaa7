// The little JSON the run record needs, written by hand: the build takes
// nothing beyond the compiler, and a record holds only strings, whole
// numbers, reals, arrays and objects.
#pragma once
#include <string>
#include <string_view>

namespace velmar::commands {

// A JSON string, quoted: the escapes of RFC 8259 (quote, backslash, the
// control characters), valid UTF-8 passed as it is, and each byte that is
// not part of valid UTF-8 read as Latin-1 and written \u00XX, so that any
// file name gives a valid document.
std::string json_string(std::string_view bytes);

// A real in its shortest form that reads back to the same float.
std::string json_number(float value);

}  // namespace velmar::commands
