// The reply reader and the typed prompts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace velmar::console {

// Shows the prompt (markers: "|" blank line first, "$" keep the reply's
// case, "/" final message and stop), reads the reply into the field (its
// length is kept), handles the universal replies / ~ ? and the reverse
// apostrophe, and returns an ordinary reply. A field that grows takes a
// longer reply whole (file names); any other is cut to its length.
enum class ReplyField { Fixed, Grows };
void ASKRPL(Console& con, std::string_view prompt, std::string& reply, ReplyField kind = ReplyField::Fixed);

// The pause for an operating-system command.
void command_pause(Console& con);

// Stops with a final message shown from screen column 20, with the bell.
[[noreturn]] void fatal(Console& con, std::string_view message_without_marker);

void ASKINT(Console& con, std::string_view prompt, std::int32_t& value);
void ASKNUM(Console& con, std::string_view prompt, float& value);

}  // namespace velmar::console
