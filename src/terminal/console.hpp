// The console of one run: screen, keyboard, colours, program line, file
// units and the outside world (environment, clock, command line). main
// wires the real ones; tests give streams and a fixed clock.
#pragma once
#include <ctime>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/lines.hpp"
#include "files/unit.hpp"
#include "format/format_codes.hpp"
#include "terminal/answers.hpp"
#include "terminal/line_editor.hpp"
#include "terminal/screen.hpp"

namespace velmar::console {

// One line of standard input per reply; a CR before the line end is dropped.
// End of input throws EndOfInput; a signal noted meanwhile, Interrupted.
// With a line editor (at a terminal) the line is typed through it, after
// the screen's open line.
class Keyboard {
 public:
  Keyboard(std::istream& in, const Screen& screen) : in_(in), screen_(screen) {}
  std::string read_line();
  void edit_with(std::unique_ptr<LineEditor> editor) { editor_ = std::move(editor); }

  // The question asks for a file name: Tab completes one.
  bool file_names = false;

 private:
  std::istream& in_;
  const Screen& screen_;
  std::unique_ptr<LineEditor> editor_;
};

struct ColourRecord {
  std::string text = std::string(11, '\0');     // "+", ESC, "[a;3f;4bm"
  std::string typing = std::string(11, '\0');   // " ", ESC, "[a;3f;4bm"
  std::string restore = std::string(11, '\0');  // "+", ESC, "[a;3f;4bm"
  std::string rule = "  ";                      // pair repeated 39 times
  static bool on(const std::string& field) { return !field.empty() && field[0] != '\0'; }
};

// The reply scratch file has a unit of its own for the whole run.
inline constexpr int kReplyScratchUnit = 9;

struct Console;
using FormatDialog = std::function<void(Console&, int unit)>;

struct Console {
  Console(std::ostream& out, std::istream& in) : screen(out), keyboard(in, screen) {}

  Screen screen;
  Keyboard keyboard;
  ColourRecord colours;
  std::string program_id = std::string(254, ' ');
  std::map<int, Unit> units;

  // The outside world.
  std::vector<std::string> args;  // command-line arguments (not argv[0])
  std::size_t next_arg = 0;       // first argument not yet taken
  std::function<const char*(const char*)> getenv = [](const char*) -> const char* { return nullptr; };
  std::function<std::tm()> now;  // local date and time
  std::string colour_dirs_home;  // $HOME, empty when unset

  // Run by OPENFL "?O" right after the data file opens.
  FormatDialog format_dialog;

  // The run's log once it is open: the end of the run adds its lines here.
  RecordSink* run_log = nullptr;

  // Null: the dialogue asks at the keyboard. Otherwise every question is
  // answered from here and the keyboard is never read.
  const FileAnswers* answers = nullptr;

  // The names the run's new files were given when placed (a name taken
  // meanwhile gives the next free one).
  std::vector<std::string> placed;

  Unit& unit(int n) { return units[n]; }
  LineFile& file(int n);  // the unit's file; connects an empty scratch file if none
};

}  // namespace velmar::console
