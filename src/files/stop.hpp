// Ends of the run, thrown to main, which closes every file and exits.
#pragma once
#include <cstring>
#include <string>
#include <utility>

namespace velmar::console {

// A stop with a message: the open screen line is ended, the message is shown
// on a line of its own and the program exits with status 0.
struct Stop {
  // `reason` says how the run ended, for the log's last line; empty: the
  // message without its ">> ".
  explicit Stop(std::string text, std::string how = "") : message(std::move(text)), reason(std::move(how)) {}
  // The normal ends (the closing statistics, every series selected, a
  // discrepancy) leave the log as it is; any other end adds that line.
  static Stop normal_end(std::string message) {
    Stop s(std::move(message));
    s.normal = true;
    return s;
  }

  std::string message;
  bool normal = false;
  std::string reason;
};

// The keyboard gave no more lines (or could not be read): exit status 1.
struct EndOfInput {};

// A failure the run cannot go on from, such as a scratch file that cannot
// be opened or a write that did not reach the disk: an error report, not a
// stop; exit status 1.
struct Failure {
  std::string message;
};

// ": REASON", the system's reason for an errno value; nothing for 0.
inline std::string system_reason(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : ""; }

// The failure of a file that could not be written whole (a full disk).
inline Failure not_written(const std::string& name, int error) {
  return Failure{" >> The file " + name + " could not be written completely" + system_reason(error)};
}

// No scratch file could be made (a full or read-only temporary folder).
inline Failure no_scratch_file(int error) { return Failure{" >> Cannot open a scratch file" + system_reason(error)}; }

// A signal that ends the run arrived: exit status 128 + the signal number.
struct Interrupted {
  int signal;
};

}  // namespace velmar::console
