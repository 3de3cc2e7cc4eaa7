/*
 * Reads the command line, runs the command it names and returns the exit status. A usage error
 * ends with 2; help, version and batch return early, while a selection or the dialogue first gets
 * its record context, the signal handling and a screen stream.
 */
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "commands/batch.hpp"
#include "commands/command_line.hpp"
#include "commands/select.hpp"
#include "files/signals.hpp"
#include "version.hpp"

int main(int argc, char** argv) {
  using namespace velmar::commands;
  const std::vector<std::string> args(argv, argv + argc);
  CommandLine cl;
  try {
    cl = parse_command_line(args);
  } catch (const UsageError& e) {
    std::cerr << "velmar: " << e.message << "\n" << kUsageHint << "\n";
    return 2;
  }
  switch (cl.command) {
    case Command::Help: std::cout << kHelpText; return 0;
    case Command::Version: std::cout << "velmar " << velmar::kVersion << velmar::kEdition << "\n"; return 0;
    case Command::Batch: return run_batch(cl, std::cin, std::cerr);
    default: break;
  }
  RecordContext context;
  context.started = std::time(nullptr);
  context.dialogue = cl.command == Command::Dialogue;
  context.arguments.assign(args.begin() + 1, args.end());
  // Comes before the first use of the standard streams on this path, since the effect of a later
  // call is up to the library.
  std::ios::sync_with_stdio(false);
  velmar::console::signals::install();
  // The screen: a write that waits on it wakes for a signal too. With
  // --json standard output is the record's alone.
  velmar::console::signals::ScreenOutput screen_output(cl.settings.json ? STDERR_FILENO : STDOUT_FILENO);
  std::ostream screen(&screen_output);
  const int status = cl.command == Command::Select ? run_select(cl, context, screen, std::cerr, std::cout)
                                                   : run_dialogue(cl, context, screen);
  screen.flush();
  return status;
}
