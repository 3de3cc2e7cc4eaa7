// What a reader of series files may say while it works: one line on the
// screen, or the fatal stop that ends the run. A run gives the console's
// (terminal/console_diagnostics.hpp); tests give their own.
#pragma once
#include <string_view>

namespace velmar::console {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // A message on a screen line of its own; the run goes on.
  virtual void line(std::string_view text) = 0;
  // Ends the run with the message; never returns.
  [[noreturn]] virtual void fatal(std::string_view message) = 0;
};

}  // namespace velmar::console
