#include "console/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/stop.hpp"

namespace velmar::console::signals {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_ending = 0;
int g_wake[2] = {-1, -1};  // self-pipe: readable once a signal is noted
bool g_xfsz_was_default = false;

extern "C" void note_signal(int signal) {
  if (g_signal == 0) g_signal = signal;
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
  }
}

}  // namespace

void install() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  // SIGPIPE: the reader of the screen went away (`velmar | head`); like a
  // hangup, the run ends cleanly rather than leave its temporary behind.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    ::sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns
    ::sigaction(s, &sa, nullptr);
  }
  // A file-size limit makes the write fail (and the run stop cleanly)
  // instead of killing the program.
  g_xfsz_was_default = std::signal(SIGXFSZ, SIG_IGN) == SIG_DFL;
}

void check() {
  if (g_signal != 0 && g_ending == 0) throw Interrupted{g_signal};
}

void ending() { g_ending = 1; }

const char* name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "unknown";
  }
}

CommandRunning::CommandRunning() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &saved_int_);
  ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  sigemptyset(&to_default_);
  if (saved_int_.sa_handler != SIG_IGN) sigaddset(&to_default_, SIGINT);
  if (saved_quit_.sa_handler != SIG_IGN) sigaddset(&to_default_, SIGQUIT);
  if (g_xfsz_was_default) sigaddset(&to_default_, SIGXFSZ);
}

CommandRunning::~CommandRunning() {
  ::sigaction(SIGINT, &saved_int_, nullptr);
  ::sigaction(SIGQUIT, &saved_quit_, nullptr);
}

bool wait_readable(int fd) {
  for (;;) {
    if (g_signal != 0) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    const int n = ::poll(fds, g_wake[0] >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents != 0) return true;  // else the wake pipe: the signal is noted
  }
}

KeyboardInput::int_type KeyboardInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    if (!wait_readable(fd_)) return traits_type::eof();
    const ssize_t got = ::read(fd_, buf_, sizeof buf_);
    if (got > 0) {
      setg(buf_, buf_, buf_ + got);
      return traits_type::to_int_type(buf_[0]);
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return traits_type::eof();
  }
}

}  // namespace velmar::console::signals
