/*
 * Reads the command line, connects the terminal to a Console and runs one selection on it. Help,
 * version and usage errors are settled before any signal handling or console exists, so they end
 * with status 0 or 2 at once. Otherwise the parsed names and statistics options go to
 * selection::run, and whatever it throws is turned into the exit status here.
 */
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/run_end.hpp"
#include "console/signals.hpp"
#include "datafiles/format_dialog.hpp"
#include "selection/driver.hpp"
#include "version.hpp"

namespace {

constexpr std::string_view kHelp =
    "Usage: velmar [--statistics computed] [--target-eps E] [NAME...]\n"
    "\n"
    "Chooses, from a collection of tree-ring series, the subset that keeps the\n"
    "sample depth as level as possible at a target depth, writes it to a new\n"
    "file in the compact layout and records the run in a log file.\n"
    "\n"
    "The program asks for everything it needs at the terminal; replies can also\n"
    "be piped in, one a line. A NAME on the command line answers the next file\n"
    "name left blank.\n"
    "\n"
    "  --statistics computed  rank by correlation and mean sensitivity computed\n"
    "                         from the series (where no report is given), and\n"
    "                         add r-bar and EPS year by year to depth.csv\n"
    "  --target-eps E         start from the smallest target depth whose EPS at\n"
    "                         the whole span's r-bar reaches E (0 < E < 1)\n"
    "  --help                 show this text and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "See velmar(1).\n";

// The options stand before the names; "--" ends them. Anything else is a
// name, as it always was.
struct CommandLine {
  velmar::selection::StatisticsOptions stats;
  std::vector<std::string> names;
  std::string error;  // a usage error when not empty
};

// Gives the number only if the whole text is one and lies strictly between 0 and 1: "0.85" passes,
// while "0.85x", "1" and the empty text give nothing. strtod also reads "nan", which would slip
// through both range comparisons, hence the finite test.
std::optional<double> eps_value(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v <= 0 || v >= 1) return std::nullopt;
  return v;
}

// Options may be written "--target-eps=0.85" or "--target-eps 0.85", and a repeated one overrides
// the earlier. The first argument that is not an option stops the loop with i still on it, so it
// becomes the first name. On an error the names stay empty and the caller must look at error
// first.
CommandLine parse(int argc, char** argv) {
  CommandLine cl;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    std::string value;
    bool has_value = false;
    // Only this copy is cut at the equals sign. An unknown "--x=1" is later taken from argv whole,
    // as a name.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      has_value = true;
    }
    if (arg != "--statistics" && arg != "--target-eps") {
      break;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        cl.error = "option " + arg + " needs a value";
        return cl;
      }
      // Steps over the value too, so the loop does not read it as the next argument.
      value = argv[++i];
    }
    if (arg == "--statistics") {
      if (value != "computed") {
        cl.error = "--statistics takes 'computed', not '" + value + "'";
        return cl;
      }
      cl.stats.computed = true;
    } else {
      cl.stats.target_eps = eps_value(value);
      if (!cl.stats.target_eps) {
        cl.error = "--target-eps takes a number between 0 and 1 (both left out), not '" + value + "'";
        return cl;
      }
    }
  }
  for (; i < argc; ++i) cl.names.emplace_back(argv[i]);
  return cl;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmar;
  // Recognised only as the sole argument; beside others, parse takes it as a name.
  if (argc == 2 && argv[1] == std::string_view("--help")) {
    std::cout << kHelp;
    return 0;
  }
  if (argc == 2 && argv[1] == std::string_view("--version")) {
    std::cout << "velmar " << kVersion << kEdition << "\n";
    return 0;
  }
  const CommandLine cl = parse(argc, argv);
  if (!cl.error.empty()) {
    std::cerr << "velmar: " << cl.error << "\nTry 'velmar --help' for more information.\n";
    return 2;
  }
  // Has to come before the first input or output on the standard streams, since its effect
  // afterwards is implementation-defined.
  std::ios::sync_with_stdio(false);
  console::signals::install();
  // The keyboard: a signal wakes a read that waits for a reply.
  console::signals::KeyboardInput keyboard_input(STDIN_FILENO);
  std::istream keyboard(&keyboard_input);
  int status = 0;
  {
    // The console refers to both streams, so it lives in this inner block and is gone before the
    // final flush.
    console::Console con(std::cout, keyboard);
    con.args = cl.names;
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
      selection::run(con, cl.stats);
    } catch (...) {
      // Runs inside the handler, where current_exception still holds the exception, and while the
      // console is still there to report on.
      status = console::end_run(con, console::ending_of(std::current_exception()));
    }
  }
  std::cout.flush();
  return status;
}
