// The screen driver: carriage control, the deferred line end and the pending
// prompt. Every screen record goes through put().
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "format/layout.hpp"

namespace velmar::console {

class Screen final : public RecordSink {
 public:
  explicit Screen(std::ostream& out) : out_(out) {}

  // First character of each record is carriage control: blank (or any other
  // character) new line, "0" blank line first, "1" new page, "+" overwrite.
  void put(const Records& records) override;

  // Before a reply is read: an open line gets its line end, then the
  // output is flushed. After it: no line is open.
  void before_read();
  void after_read();

  // Before the stop message and the command pause: end an open line.
  void end_line();

  // Characters sent as they are (mapped to UTF-8 like every screen text).
  void raw(std::string_view bytes);
  void flush() { out_.flush(); }

  bool line_open() const { return line_open_; }
  // True once an escape sequence (a colour) has been sent: the terminal is
  // then no longer in its own colours.
  bool coloured() const { return coloured_; }
  bool prompt_pending() const { return prompt_pending_; }
  // What the current screen line shows so far (the prompt at a read),
  // after the colour it began in.
  const std::string& open_line() const { return open_line_; }

 private:
  void send(std::string_view bytes);
  void track_line(std::string_view text);
  std::ostream& out_;
  bool line_open_ = false;
  bool prompt_pending_ = false;
  bool coloured_ = false;
  std::string open_line_;
  std::string colour_;  // the last colour sent (an escape ending in "m")
};

// The screen's text is kept in code page 437 where the program draws boxes
// and rules; the terminal gets their Unicode equivalents in UTF-8. Valid
// UTF-8 sequences (names the user typed) pass unchanged.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace velmar::console
