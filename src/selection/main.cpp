#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string_view>

#include "console/console.hpp"
#include "console/run_end.hpp"
#include "console/signals.hpp"
#include "datafiles/format_dialog.hpp"
#include "selection/driver.hpp"
#include "version.hpp"

namespace {

constexpr std::string_view kHelp =
    "Usage: velmar [NAME...]\n"
    "\n"
    "Chooses, from a collection of tree-ring series, the subset that keeps the\n"
    "sample depth as level as possible at a target depth, writes it to a new\n"
    "file in the compact layout and records the run in a log file.\n"
    "\n"
    "The program asks for everything it needs at the terminal; replies can also\n"
    "be piped in, one a line. A NAME on the command line is taken only where the\n"
    "program asks \"File name missing or blank\": after N at the overwrite\n"
    "question, when the name then given for the new file is empty.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See velmar(1).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace velmar;
  if (argc == 2 && argv[1] == std::string_view("--help")) {
    std::cout << kHelp;
    return 0;
  }
  if (argc == 2 && argv[1] == std::string_view("--version")) {
    std::cout << "velmar " << kVersion << kEdition << "\n";
    return 0;
  }
  std::ios::sync_with_stdio(false);
  console::signals::install();
  // The keyboard: a signal wakes a read that waits for a reply.
  console::signals::KeyboardInput keyboard_input(STDIN_FILENO);
  std::istream keyboard(&keyboard_input);
  int status = 0;
  {
    console::Console con(std::cout, keyboard);
    con.keyboard.edit_with(console::terminal_line_editor());
    for (int i = 1; i < argc; ++i) con.args.emplace_back(argv[i]);
    con.getenv = [](const char* name) -> const char* { return std::getenv(name); };
    con.now = [] {
      std::time_t t = std::time(nullptr);
      std::tm local{};
      localtime_r(&t, &local);
      return local;
    };
    if (const char* home = std::getenv("HOME")) con.colour_dirs_home = home;
    con.format_dialog = datafiles::FMTDLG;
    try {
      selection::run(con);
    } catch (...) {
      status = console::end_run(con, console::ending_of(std::current_exception()));
    }
  }
  std::cout.flush();
  return status;
}
