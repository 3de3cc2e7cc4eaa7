#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>

#include "console/console.hpp"
#include "console/run_end.hpp"
#include "console/signals.hpp"
#include "datafiles/format_dialog.hpp"
#include "selection/driver.hpp"

int main(int argc, char** argv) {
  using namespace velmar;
  std::ios::sync_with_stdio(false);
  console::signals::install();
  // The keyboard: a signal wakes a read that waits for a reply.
  console::signals::KeyboardInput keyboard_input(STDIN_FILENO);
  std::istream keyboard(&keyboard_input);
  int status = 0;
  {
    console::Console con(std::cout, keyboard);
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
