// The little JSON the run record needs, written by hand: the build takes
// nothing beyond the compiler, and a record holds only strings, whole
// numbers, reals, arrays and objects.
#pragma once
#include <string>
#include <string_view>

namespace velmar::commands {

// A JSON string, quoted: the escapes of RFC 8259 (quote, the control
// characters), valid UTF-8 passed as it is, each byte that is not part of
// valid UTF-8 as the text \xHH and a backslash as two, so that any file name
// gives a valid document and two names stay two strings.
std::string json_string(std::string_view bytes);

// A real in its shortest form that reads back to the same float.
std::string json_number(float value);

}  // namespace velmar::commands
