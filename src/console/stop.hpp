// Ends of the run, thrown to main, which closes every file and exits.
#pragma once
#include <string>

namespace velmar::console {

// A stop with a message: the open screen line is ended, the message is shown
// on a line of its own and the program exits with status 0.
struct Stop {
  std::string message;
};

// The keyboard gave no more lines (or could not be read): exit status 1.
struct EndOfInput {};

// A failure the run cannot go on from, such as a scratch file that cannot
// be opened: an error report, not a stop; exit status 1.
struct Failure {
  std::string message;
};

}  // namespace velmar::console
