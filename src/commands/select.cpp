/*
 * Runs one selection, either as a dialogue at the keyboard or from answers given in advance on the
 * command line. Both ways set up a Console and RunOptions, call selection::run and turn the
 * exception that ends it into an exit status. The finished callback writes the run record while
 * the run's facts are at hand.
 */
#include "commands/select.hpp"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>

#include "datafiles/format_dialog.hpp"
#include "files/signals.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "selection/driver.hpp"
#include "terminal/line_editor.hpp"
#include "terminal/run_end.hpp"

namespace velmar::commands {

namespace {

std::tm local_now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Swallows everything: the screen of a quiet run.
class NullBuffer final : public std::streambuf {
 protected:
  // not_eof keeps the result from looking like end of file, which would put the stream in a failed
  // state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

int run_dialogue(const CommandLine& cl, const RecordContext& context, std::ostream& screen) {
  // The keyboard: a signal wakes a read that waits for a reply.
  console::signals::KeyboardInput keyboard_input(STDIN_FILENO);
  std::istream keyboard(&keyboard_input);
  console::Console con(screen, keyboard);
  con.keyboard.edit_with(console::terminal_line_editor());
  con.args = cl.names;
  con.getenv = [](const char* name) -> const char* { return std::getenv(name); };
  con.now = local_now;
  if (const char* home = std::getenv("HOME")) con.colour_dirs_home = home;
  con.format_dialog = datafiles::FMTDLG;
  selection::RunOptions options;
  options.statistics = cl.settings.statistics;
  // context is captured by reference; it belongs to the caller and outlives the run.
  options.finished = [&context](console::Console& c, selection::RunFacts& facts) {
    write_run_record(c, context, facts);
  };
  try {
    selection::run(con, options);
  } catch (...) {
    return console::end_run(con, console::ending_of(std::current_exception()));
  }
}

int run_select(const CommandLine& cl, const RecordContext& context, std::ostream& screen, std::ostream& errors,
               std::ostream& out) {
  NullBuffer nothing;
  std::ostream quiet(&nothing);
  // Empty, so a read meets the end of input at once instead of waiting.
  std::istringstream no_keyboard;
  console::Console con(cl.settings.quiet ? quiet : screen, no_keyboard);
  con.now = local_now;
  con.format_dialog = datafiles::FMTDLG;
  const console::FileAnswers answers{cl.data_file, cl.report, cl.new_file, cl.settings.layout, cl.settings.overwrite};
  // Handed over by address, so answers must stay alive until the run has ended.
  con.answers = &answers;

  selection::RunOptions options;
  options.parameters = &cl.settings.params;
  options.statistics = cl.settings.statistics;
  options.log_name = cl.log;
  options.capacities = selection::Capacities::whole();
  options.output_layout = cl.settings.output_layout;
  bool selected = false;
  std::string record;
  options.finished = [&](console::Console& c, selection::RunFacts& facts) {
    // Nothing selected from nothing is no success for a script.
    if (facts.collection.series == 0) throw console::Failure{" >> No series could be read from " + facts.data_path};
    record = write_run_record(c, context, facts);
    // Set last: if writing the record throws, the run does not count as a selection.
    selected = true;
  };
  try {
    selection::run(con, options);
  } catch (...) {
    console::Ending ending = console::ending_of(std::current_exception());
    // Here only a selection is a success: the dialogue's other stops (a
    // discrepancy, a file it cannot take) leave no new file.
    if (ending.status == 0 && !selected) ending.status = 1;
    if (ending.status == 0 && cl.settings.json) out << record << std::flush;
    if (ending.status != 0) {
      std::string why = console::without_marker(ending.message);
      if (why.empty()) why = ending.reason;
      // The screen is flushed first, so that the error follows its text when both reach one
      // terminal.
      con.screen.flush();
      errors << "velmar select: " << why << "\n" << std::flush;
      // The message has just gone to errors; cleared, it is not passed on to end_run a second
      // time.
      ending.message.clear();
    }
    return console::end_run(con, ending);
  }
}

}  // namespace velmar::commands
