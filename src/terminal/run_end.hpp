// Every end of a run, in one place: the message on the screen, the log's
// last line when the run did not end normally, the new file removed unless
// it was placed, every file flushed and closed, and the terminal given back
// in its own colours.
#pragma once
#include <exception>
#include <string>

#include "terminal/console.hpp"

namespace velmar::console {

struct Ending {
  int status = 0;
  std::string message;  // shown on a line of its own; empty: nothing shown
  std::string reason;   // for the log's last line; empty: a normal end
};

// What the end thrown out of the run means: Stop, EndOfInput, Failure,
// Interrupted or any other exception (an internal error).
Ending ending_of(std::exception_ptr end);

// The log's last line for a run that ended for `reason`.
std::string run_ended_line(const std::string& reason);

// Ends the run and returns the exit status.
int end_run(Console& con, const Ending& ending);

}  // namespace velmar::console
