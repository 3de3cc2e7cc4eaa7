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

// What a reader says goes to the screen and, in a run, to its log; the
// scan's running count then overwrites an empty screen line, not the last
// of them.
class ScreenAndLogDiagnostics final : public Diagnostics {
 public:
  explicit ScreenAndLogDiagnostics(Console& con) : con_(con) {}
  ~ScreenAndLogDiagnostics() override;
  void line(std::string_view text) override;
  [[noreturn]] void fatal(std::string_view message) override;

 private:
  Console& con_;
  bool said_ = false;
};

}  // namespace velmar::console
