// The signals that end a run: every one whose default ends the process and
// that comes from outside it (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT,
// SIGUSR1, SIGALRM, ...). The handler only notes the signal; the run ends
// at its next read or write, so that every file is closed as at any other
// end. A read waiting at the keyboard and a write waiting on the screen
// wake at once; reading a file looks for it at every block.
#pragma once
#include <signal.h>

#include <chrono>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace velmar::console::signals {

// Every signal whose default ends the process and that comes from outside
// it, SIGRTMIN to SIGRTMAX included: the ones a run (and batch) ends on.
std::vector<int> ending_signals();

// Installs the handlers (main only), before anything else is opened:
// standard input, output and error closed at the start are first held on
// /dev/null. A signal ignored when the program started (nohup, a
// background job) stays ignored.
void install();

// Throws Interrupted when a signal has been noted, unless the run is
// already ending.
void check();

// The run is ending: check() throws nothing from now on.
void ending();

// "SIGINT", "SIGTERM", "SIGUSR1", "SIGRTMIN+2", ...
std::string name(int signal);

// While a command typed at the pause runs, SIGINT and SIGQUIT reach only
// that command, as with a shell's system().
class CommandRunning {
 public:
  CommandRunning();
  ~CommandRunning();
  CommandRunning(const CommandRunning&) = delete;
  CommandRunning& operator=(const CommandRunning&) = delete;
  // The signals the started command gets back at their defaults (those
  // not ignored before).
  const sigset_t& to_default() const { return to_default_; }

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
  sigset_t to_default_{};
};

// Waits until fd can be read (true) or a signal is noted (false; also
// when waiting fails).
bool wait_readable(int fd);

// Standard input for the keyboard: a read waits for a line or a signal,
// whichever comes first; after a signal it reads as the end of input.
class KeyboardInput final : public std::streambuf {
 public:
  explicit KeyboardInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  char buf_[4096];
};

// Standard output for the screen: a write that waits (a full pipe, a
// stopped terminal) gives way to a signal. Once a signal is noted, the
// rest is written only as far as the screen takes it within half a
// second: the end of the run never hangs on a screen nobody reads.
class ScreenOutput final : public std::streambuf {
 public:
  explicit ScreenOutput(int fd);
  ~ScreenOutput() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool send(const char* p, std::size_t n);
  int fd_;
  std::optional<std::chrono::steady_clock::time_point> giving_up_;
  char buf_[8192];
};

}  // namespace velmar::console::signals
