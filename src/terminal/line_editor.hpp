// Line editing at a terminal: cursor keys, Home and End, Backspace and
// Delete, Up and Down through this run's earlier replies, Tab completing a
// file name. Only when the program is built with the editing library and
// standard input and output are terminals; otherwise replies are read as
// plain lines.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::console {

class LineEditor {
 public:
  virtual ~LineEditor() = default;
  // One reply typed after the open screen line (which the editor redraws
  // while the reply is edited); nothing at the end of input or when a
  // signal woke the wait.
  virtual std::optional<std::string> read(std::string_view open_line, bool file_names) = 0;
};

// The editor for standard input and output, or null.
std::unique_ptr<LineEditor> terminal_line_editor();

}  // namespace velmar::console
