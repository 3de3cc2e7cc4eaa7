/*
 * Puts questions on the screen and reads the replies from the keyboard. ASKRPL asks and repeats
 * until it has a reply to hand back; ASKINT and ASKNUM go through ask_number, which calls it again
 * until the reply reads as a number. The first character of a prompt may be a marker that chooses
 * the form of the question. A run that cannot go on leaves by an exception, not by a return value.
 */
#include "console/reply.hpp"

#include "console/banner.hpp"
#include "console/colours.hpp"
#include "console/fields.hpp"
#include "console/signals.hpp"
#include "console/stop.hpp"
#include "console/text.hpp"

namespace velmar::console {

std::string Keyboard::read_line() {
  std::string line;
  signals::check();
  const bool got = static_cast<bool>(std::getline(in_, line));
  signals::check();  // a signal wakes the read: not a reply, nor the end of input
  if (!got) throw EndOfInput{};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

LineFile& Console::file(int n) {
  Unit& u = unit(n);
  if (!u.file) {
    u.file = LineFile::scratch();
    if (!u.file) throw Failure{" >> Cannot open a scratch file"};
  }
  return *u.file;
}

void ASKRPL(Console& con, std::string_view prompt, std::string& reply) {
  if (reply.empty()) reply = " ";
  const int n = LASTNB(prompt);
  const char marker = prompt.empty() ? ' ' : prompt[0];
  const bool marked = marker == '|' || marker == '$' || marker == '/';
  const int from = marked ? 2 : 1;
  // Positions count from 1: for "|Name" n is 5 and from is 2, which shows "Name". A marker alone
  // shows nothing.
  const std::string shown = n >= from ? std::string(prompt.substr(from - 1, n - from + 1)) : "";
  for (;;) {
    const ColourRecord& c = con.colours;
    // The final form comes before the test of con.answers, so a closing message is still shown
    // when no questions may be asked.
    if (marker == '/') {
      std::string restore = ColourRecord::on(c.restore) ? c.restore.substr(1) : " ";
      write(con.screen, "20X, A, A, A", shown, restore, kBell);
      throw Stop{" ", shown};
    }
    if (con.answers) throw Failure{" >> No answer was given for the question \"" + trimmed(shown) + "\""};
    std::string typing = ColourRecord::on(c.typing) ? c.typing : " ";
    write(con.screen, marker == '|' ? "/, 1X, A, A, A, $" : "1X, A, A, A, $", shown, " =>", typing);

    con.screen.before_read();
    std::string line = con.keyboard.read_line();
    con.screen.after_read();
    reply = fixed(line, reply.size());

    if (ColourRecord::on(con.colours.text)) write(con.screen, "A", con.colours.text);

    switch (reply[0]) {
      case '/':
        // A slash ends the run only when alone or before a blank; "/tmp/x" is an ordinary reply.
        if (reply.size() == 1 || reply[1] == ' ') {
          con.colours.text = con.colours.restore;
          SCRNLN(con, " ", "B_");
          throw Stop{" ", "the user ended it"};
        }
        break;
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
  // The slash put in front selects the final form, whatever character the message itself starts
  // with.
  std::string prompt = "/" + std::string(message);
  std::string unused = " ";
  ASKRPL(con, prompt, unused);
  throw Stop{" "};  // not reached: the final form always stops
}

namespace {

template <class T, class Reader>
void ask_number(Console& con, std::string_view prompt, T& value, Reader read, const char* layout) {
  for (;;) {
    std::string reply(10, ' ');
    ASKRPL(con, prompt, reply);
    const int n = LASTNB(reply);
    // Read into v first, so that a reply that is no number leaves value untouched.
    T v{};
    switch (read(reply, v)) {
      case FreeRead::Value: value = v; return;
      case FreeRead::Null: return;  // a slash first: the value stays as it was
      default: break;
    }
    // A blank reply means zero, unlike a leading slash, which keeps the old value.
    if (n == 0 && reply[0] == ' ') {
      value = T{};
      return;
    }
    // ESC [1A moves the cursor up a line: first so that the blanks overwrite what stood there,
    // then again to make up for the record end.
    write(con.screen, layout, std::string(1, kEsc), "[1A", std::string(1, kEsc), "[1A", kBell);
  }
}

}  // namespace

void ASKINT(Console& con, std::string_view prompt, std::int32_t& value) {
  ask_number(con, prompt, value, read_free_int, "1X, A, A, 70(' '), T73, 'INTEGER!', A, A, A");
}

void ASKNUM(Console& con, std::string_view prompt, float& value) {
  // T74 with the 7 characters of NUMBER! ends at column 80 of the record, as T73 does with the 8
  // of INTEGER!.
  ask_number(con, prompt, value, read_free_real, "1X, A, A, 70(' '), T74, 'NUMBER!', A, A, A");
}

}  // namespace velmar::console
