// The signals that end a run: SIGINT, SIGTERM, SIGHUP and SIGPIPE. The handler only
// notes the signal; the run ends at its next read or write, so that every
// file is closed as at any other end. A read waiting at the keyboard wakes
// at once.
#pragma once
#include <signal.h>

#include <streambuf>

namespace velmar::console::signals {

// Installs the handlers (main only). A signal ignored when the program
// started (nohup, a background job) stays ignored.
void install();

// Throws Interrupted when a signal has been noted, unless the run is
// already ending.
void check();

// The run is ending: check() throws nothing from now on.
void ending();

// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE".
const char* name(int signal);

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

}  // namespace velmar::console::signals
