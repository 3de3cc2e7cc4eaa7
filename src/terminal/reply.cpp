/*
 * Asks the dialogue's questions and turns what is typed into text or numbers. ASKRPL shows the
 * prompt, reads through Keyboard::read_line and asks again after a help, colour or command
 * request, until an ordinary reply comes. The number prompts build on it and repeat until the
 * field can be read as a number. A stop, a signal, the end of input or a missing answer leaves as
 * an exception, so callers see only usable replies.
 */
#include "terminal/reply.hpp"

#include <cerrno>

#include "files/signals.hpp"
#include "files/stop.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"
#include "terminal/banner.hpp"
#include "terminal/colours.hpp"

namespace velmar::console {

std::string Keyboard::read_line() {
  std::string line;
  signals::check();
  bool got = false;
  if (editor_) {
    std::optional<std::string> typed = editor_->read(screen_.open_line(), file_names);
    got = typed.has_value();
    if (got) line = std::move(*typed);
  } else {
    got = static_cast<bool>(std::getline(in_, line));
  }
  signals::check();  // a signal wakes the read: not a reply, nor the end of input
  if (!got) throw EndOfInput{};
  // Lines ending in CR LF keep their CR after getline.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

LineFile& Console::file(int n) {
  Unit& u = unit(n);
  // A unit used before any file was opened on it gets a scratch file, which it then keeps.
  if (!u.file) {
    u.file = LineFile::scratch();
    if (!u.file) throw no_scratch_file(errno);
  }
  return *u.file;
}

void ASKRPL(Console& con, std::string_view prompt, std::string& reply, ReplyField kind) {
  // The length is the field's width and reply[0] is read below, so the field needs at least one
  // character.
  if (reply.empty()) reply = " ";
  const int n = LASTNB(prompt);
  const char marker = prompt.empty() ? ' ' : prompt[0];
  const bool marked = marker == '|' || marker == '$' || marker == '/';
  // Positions count from 1. For "|Name" n is 5 and from is 2, which shows "Name"; an empty prompt
  // has n = 0 and shows nothing.
  const int from = marked ? 2 : 1;
  const std::string shown = n >= from ? std::string(prompt.substr(from - 1, n - from + 1)) : "";
  for (;;) {
    const ColourRecord& c = con.colours;
    if (marker == '/') {
      std::string restore = ColourRecord::on(c.restore) ? c.restore.substr(1) : " ";
      write(con.screen, "20X, A, A, A", shown, restore, kBell);
      throw Stop{" ", shown};
    }
    // Comes after the final-message case, so a run with its answers given beforehand can still
    // show its last message.
    if (con.answers) throw Failure{" >> No answer was given for the question \"" + trimmed(shown) + "\""};
    std::string typing = ColourRecord::on(c.typing) ? c.typing : " ";
    if (marker == '|')
      write(con.screen, "/, 1X, A, A, A, $", shown, " =>", typing);
    else
      write(con.screen, "1X, A, A, A, $", shown, " =>", typing);

    con.screen.before_read();
    std::string line = con.keyboard.read_line();
    con.screen.after_read();
    reply = kind == ReplyField::Grows ? fit(line, reply.size()) : fixed(line, reply.size());

    if (ColourRecord::on(con.colours.text)) write(con.screen, "A", con.colours.text);

    switch (reply[0]) {
      case '/':
        // A slash ends the run only when it stands alone or before a blank; "/tmp/x" is an
        // ordinary reply.
        if (reply.size() == 1 || reply[1] == ' ') {
          con.colours.text = con.colours.restore;
          SCRNLN(con, " ", "B_");
          throw Stop{" ", "the user ended it"};
        }
        break;
      // The continue belongs to the outer loop, so the question is shown again.
      case '~': COLORS(con, ' '); continue;
      case '?': GENINF(con); continue;
      case '`': command_pause(con); continue;
      default: break;
    }
    if (marker != '$') UPCASE(reply);
    return;
  }
}

void fatal(Console& con, std::string_view message) {
  // The slash picks the final-message case, which throws before anything is read.
  std::string prompt = "/" + std::string(message);
  std::string unused = " ";
  ASKRPL(con, prompt, unused);
  throw Stop{" "};  // not reached: the final form always stops
}

namespace {

// Back up over the prompt and say what kind of number was wanted.
void say_wanted(Console& con, bool integer) {
  // With no line open, the first "[1A" goes back up to the prompt's row, where the blanks wipe it.
  // The second goes one row higher, so that the line end before the next prompt lands on that same
  // row. Both words end in column 80 of the record: 73 + 8 - 1 and 74 + 7 - 1.
  const std::string esc(1, kEsc);
  if (integer)
    write(con.screen, "1X, A, A, 70(' '), T73, 'INTEGER!', A, A, A", esc, "[1A", esc, "[1A", kBell);
  else
    write(con.screen, "1X, A, A, 70(' '), T74, 'NUMBER!', A, A, A", esc, "[1A", esc, "[1A", kBell);
}

template <class T, class Reader>
void ask_number(Console& con, std::string_view prompt, T& value, Reader read) {
  for (;;) {
    // A new blank field each time round, so nothing of a refused reply is left; it takes ten
    // characters.
    std::string reply(10, ' ');
    ASKRPL(con, prompt, reply);
    const int n = LASTNB(reply);
    // Read into a copy, so a refused reply cannot disturb the caller's value.
    T v{};
    switch (read(reply, v)) {
      case FreeRead::Value: value = v; return;
      case FreeRead::Null: return;  // a slash first: the value stays as it was
      default: break;
    }
    // Just pressing Enter means zero; it does not keep the old value.
    if (n == 0 && reply[0] == ' ') {
      value = T{};
      return;
    }
    say_wanted(con, std::is_integral_v<T>);
  }
}

}  // namespace

void ASKINT(Console& con, std::string_view prompt, std::int32_t& value) {
  ask_number(con, prompt, value, read_free_int);
}

// Works as ASKINT does, but a refused reply is answered with "NUMBER!".
void ASKNUM(Console& con, std::string_view prompt, float& value) { ask_number(con, prompt, value, read_free_real); }

}  // namespace velmar::console
