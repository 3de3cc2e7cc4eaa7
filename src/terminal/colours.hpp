// Screen lines, colour schemes and the colour file ORV.INI.
#pragma once
#include <string_view>

#include "terminal/console.hpp"

namespace velmar::console {

// Centred text, a rule (Z), a clear screen (B), blank lines before/after (|).
void SCRNLN(Console& con, std::string_view text, std::string_view code);

// "I": load the colour file at start-up; " ": the colour dialogue.
void COLORS(Console& con, char code);

}  // namespace velmar::console
