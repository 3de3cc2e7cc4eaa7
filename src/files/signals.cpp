#include "files/signals.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "files/stop.hpp"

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

// Closed at the start, 0, 1 and 2 would be the first descriptors opened
// (the wake pipe, the log): the keyboard would read the pipe and the
// screen write into a file. Held on /dev/null, a closed keyboard is the
// end of input and a closed screen takes what is written.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

// Every signal whose default ends the process and that comes from outside
// it. SIGPIPE: the reader of the screen went away (`velmar | head`); like
// a hangup, the run ends cleanly rather than leave its temporary behind.
// The faults of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGTRAP, SIGSYS) keep their defaults: a run that met one cannot
// go on to an orderly end.
std::vector<int> ending_signals() {
  std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                           SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
  return list;
}

void install() {
  hold_standard_descriptors();
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  for (int s : ending_signals()) {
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

std::string name(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  if (const char* abbreviation = ::sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
  return "signal " + std::to_string(signal);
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

ScreenOutput::ScreenOutput(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }

ScreenOutput::~ScreenOutput() { sync(); }

ScreenOutput::int_type ScreenOutput::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int ScreenOutput::sync() {
  const bool sent = send(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buf_, buf_ + sizeof buf_);
  return sent ? 0 : -1;
}

bool ScreenOutput::send(const char* p, std::size_t n) {
  using Clock = std::chrono::steady_clock;
  while (n > 0) {
    // The wake pipe stays readable once a signal is noted: from then on
    // only the screen is waited for, and not for long.
    const bool noted = g_signal != 0;
    int timeout = -1;
    if (noted) {
      if (!giving_up_) giving_up_ = Clock::now() + std::chrono::milliseconds(500);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*giving_up_ - Clock::now()).count();
      if (left <= 0) return true;  // the screen takes nothing: what is left is dropped
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {g_wake[0], POLLIN, 0}};
    const int ready = ::poll(fds, !noted && g_wake[0] >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0 || fds[0].revents == 0) continue;
    // At most what a pipe takes at once without waiting.
    const ssize_t wrote = ::write(fd_, p, std::min<std::size_t>(n, PIPE_BUF));
    if (wrote > 0) {
      p += wrote;
      n -= static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno != EINTR && errno != EAGAIN) {
      return false;
    }
  }
  return true;
}

}  // namespace velmar::console::signals
