/*
 * Lets the user run one operating-system command in the middle of the dialogue. The command is
 * read like a reply, then run as a child process while the program waits. Its exit status is not
 * looked at, so the dialogue goes on whether or not the command succeeded.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "files/signals.hpp"
#include "files/stop.hpp"
#include "terminal/reply.hpp"

extern char** environ;

namespace velmar::console {

namespace {

constexpr std::size_t kCommandLine = 128;

// Starts the program with its arguments (no shell around them) and waits.
// False when it could not be started.
bool run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  // The pointers lead into program and args, which must stay unchanged until the spawn has
  // returned.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Ctrl-C while the command runs ends the command, not the program.
  signals::CommandRunning running;
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  ::posix_spawnattr_setsigdefault(&attr, &running.to_default());
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const bool started = ::posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ) == 0;
  ::posix_spawnattr_destroy(&attr);
  if (!started) return false;
  int status = 0;
  // A signal can interrupt the wait; giving up then would leave the child running beside the
  // dialogue.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

void command_pause(Console& con) {
  if (con.answers) throw Failure{" >> The pause for a command has no answer on the command line"};
  con.screen.end_line();
  write(con.screen, "A", " Pause - Please enter a blank line (to continue) or a DOS command.");
  con.screen.before_read();
  std::string line = con.keyboard.read_line();
  con.screen.after_read();
  if (line.size() > kCommandLine) line.resize(kCommandLine);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  // A single character counts as blank too: "x" runs nothing.
  if (line.size() < 2) return;

  // Text still in the buffers would otherwise appear after the command's own output.
  con.screen.flush();
  std::fflush(stdout);
  const char* comspec = con.getenv ? con.getenv("COMSPEC") : nullptr;
  // The shell below is tried only when this one could not be started, so a command that ran and
  // failed is not run twice.
  if (comspec && *comspec && run_and_wait(comspec, {"/c", line})) return;
  run_and_wait("/bin/sh", {"-c", line});
}

}  // namespace velmar::console
