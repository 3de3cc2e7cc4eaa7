// The readers' diagnostics shown on the console of the run.
#pragma once
#include "terminal/console.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::console {

class ConsoleDiagnostics final : public Diagnostics {
 public:
  explicit ConsoleDiagnostics(Console& con) : con_(con) {}
  // The record " " + text on the screen.
  void line(std::string_view text) override;
  // The reply reader's fatal form: the message from column 20, the bell, the stop.
  [[noreturn]] void fatal(std::string_view message) override;

 private:
  Console& con_;
};

}  // namespace velmar::console
