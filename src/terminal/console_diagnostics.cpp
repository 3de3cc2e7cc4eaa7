#include "terminal/console_diagnostics.hpp"

#include "format/layout.hpp"
#include "terminal/reply.hpp"

namespace velmar::console {

void ConsoleDiagnostics::line(std::string_view text) { write(con_.screen, "1X, A", text); }

void ConsoleDiagnostics::fatal(std::string_view message) { console::fatal(con_, message); }

}  // namespace velmar::console
