// Fixed-length text fields: blank-padded std::strings with no terminator.
// Positions count from 1, as the user sees them.
#pragma once
#include <string>
#include <string_view>

namespace velmar::console {

inline constexpr char kNul = '\0';
inline constexpr char kBell = '\a';
inline constexpr char kCtrlZ = '\x1a';
inline constexpr char kEsc = '\x1b';

// Position of the last character that is neither blank nor NUL, 0 if none.
// A Ctrl-Z after that position is turned into a blank in the caller's text.
int LASTNB(std::string& text);
// The same for a text that must not change: Ctrl-Z counts as blank.
int LASTNB(std::string_view text);

// a..z become capitals; nothing else changes.
void UPCASE(std::string& text);

// Removes every blank and NUL (within the first 512 characters), closing up
// the rest to the left and padding the end with blanks.
void SQUEEZ(std::string& text);

void BLANKS(std::string& text);

// The text cut or blank-padded to exactly len characters.
std::string fixed(std::string_view text, std::size_t len);

// A name in a field of len characters: blank-padded to len, or, when it is
// longer, whole (through its last non-blank): a name is never cut.
std::string fit(std::string_view name, std::size_t len);

// Columns from..to (1-based, inclusive) of a line; columns past the end of
// the line read as blanks, so the result is always to-from+1 long.
std::string cols(std::string_view line, int from, int to);

// Columns from..to of a line as far as the line reaches (no padding): for
// numeric fields, where the blanks past the end would be ignored anyway.
std::string_view field(std::string_view line, int from, int to);

// Character at 1-based column c, blank past the end of the line.
char col(std::string_view line, int c);

// The text through its last non-blank character.
std::string trimmed(std::string_view text);

// A file name as a line of the log shows it: a control character would
// split the line or act on a terminal, so it is written \n, \r, \t or \xHH.
std::string shown_name(std::string_view name);

}  // namespace velmar::console
