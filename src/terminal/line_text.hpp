// The pure pieces of line editing at a terminal: the reply's bytes as wide
// characters and back, the prompt as the editor redraws it, and file-name
// completion. Built with or without the editing library.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velmar::console {

// UTF-8 to wide characters; a byte that is not part of a valid sequence
// becomes U+DC00 + byte, so that to_bytes gives it back unchanged.
std::wstring from_bytes(std::string_view bytes);
std::string to_bytes(std::wstring_view text);

// The open screen line (the prompt as shown, colours included) for the
// editor, which redraws it: every escape sequence is put between two
// `marker` characters so that it takes no column, an escape at the very end
// goes before the blanks it follows, and a tab becomes the blanks up to the
// terminal's next tab stop.
std::wstring editor_prompt(std::string_view open_line, wchar_t marker);

struct Completion {
  std::string insert;                // to be added at the cursor
  std::vector<std::string> choices;  // the names that fit, when more than one
};

// Completes the name typed so far (the reply before the cursor) against the
// folder it names, as a shell does: the longest common continuation, a "/"
// after a single folder; hidden names only when the typed part starts with
// a dot.
Completion complete_file_name(std::string_view typed);

}  // namespace velmar::console
