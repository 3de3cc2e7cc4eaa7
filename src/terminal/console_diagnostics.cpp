/*
 * Passes what a reader says to the run's screen, and in the second class also to its log.
 */
#include "terminal/console_diagnostics.hpp"

#include "format/layout.hpp"
#include "terminal/reply.hpp"

namespace velmar::console {

void ConsoleDiagnostics::line(std::string_view text) { write(con_.screen, "1X, A", text); }

// Qualified because plain fatal would find this member, not the console's function.
void ConsoleDiagnostics::fatal(std::string_view message) { console::fatal(con_, message); }

ScreenAndLogDiagnostics::~ScreenAndLogDiagnostics() {
  if (said_) write(con_.screen, "1X, A", std::string());
}

void ScreenAndLogDiagnostics::line(std::string_view text) {
  write(con_.screen, "1X, A", text);
  // Null until the log is open.
  if (con_.run_log) write(*con_.run_log, "A", text);
  said_ = true;
}

void ScreenAndLogDiagnostics::fatal(std::string_view message) { console::fatal(con_, message); }

}  // namespace velmar::console
