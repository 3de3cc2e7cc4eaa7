// Runs build/velmar in a fresh folder (HOME pointing there) with replies on
// standard input, and reads back what it left.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The sanitizer runtimes open descriptors of their own, so tests that take
// every descriptor away cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define VELMAR_UNDER_SANITIZER 1
#else
#define VELMAR_UNDER_SANITIZER 0
#endif

namespace velmar::e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Every name in the folder: what a run left behind, temporaries included.
inline std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The last line of a file (without its CR LF).
inline std::string last_line(const std::string& text) {
  std::string t = text;
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
  const std::size_t at = t.rfind("\r\n");
  return at == std::string::npos ? t : t.substr(at + 2);
}

// One series in the measurement layout: decade lines of its 8-character
// identifier from `start`, the values in hundredths, 999 after the last.
inline std::string measurement_lines(const std::string& id, int start, const std::vector<int>& values) {
  std::string out, line;
  char buf[16];
  const int end = start + static_cast<int>(values.size());  // the marker's year
  for (int y = start; y <= end; ++y) {
    if (line.empty()) {
      std::snprintf(buf, sizeof buf, "%4d", y);
      line = id + buf;
    }
    std::snprintf(buf, sizeof buf, "%6d", y == end ? 999 : values[static_cast<std::size_t>(y - start)]);
    line += buf;
    if ((y + 1) % 10 == 0 || y == end) {
      out += line + "\r\n";
      line.clear();
    }
  }
  return out;
}

// Whether the machine has the command (a tool some tests use when it is there).
inline bool have(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null").c_str()) == 0;
}

// Runs a shell command in the folder; its exit status, and its output in out.
inline int run_in(const fs::path& dir, const std::string& command, std::string& out) {
  const int rc = std::system(("cd '" + dir.string() + "' && " + command + " > .out 2>&1").c_str());
  out = read_file(dir / ".out");
  fs::remove(dir / ".out");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A run with its standard output and standard error apart; a time limit
// keeps a hang from stalling the suite.
struct Split {
  int status = -1;
  std::string out, err;
};

inline Split run_split(const fs::path& dir, const std::string& args, const std::string& input = "", int seconds = 120) {
  write_file(dir / ".in", input);
  const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' timeout " +
                          std::to_string(seconds) + " '" VELMAR_BINARY "' " + args + " < .in > .out 2> .err";
  const int rc = std::system(cmd.c_str());
  Split s;
  s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  s.out = read_file(dir / ".out");
  s.err = read_file(dir / ".err");
  for (const char* n : {".in", ".out", ".err"}) fs::remove(dir / n);
  return s;
}

struct Outcome {
  fs::path dir;
  int status = -1;
  std::string screen;
  std::string file(const std::string& name) const { return read_file(dir / name); }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
  std::set<std::string> names() const { return names_in(dir); }
};

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "velmar-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  void copy_in(const fs::path& from, const std::string& as = "") const {
    fs::copy_file(from, dir_ / (as.empty() ? from.filename().string() : as), fs::copy_options::overwrite_existing);
  }

  // Runs the program with the replies; a time limit keeps a hang from
  // stalling the suite.
  Outcome run(const std::string& replies, const std::string& args = "", int seconds = 60) const {
    write_file(dir_ / ".replies", replies);
    std::string cmd = "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' timeout " + std::to_string(seconds) +
                      " '" VELMAR_BINARY "' " + args + " < .replies > .screen 2>&1";
    int rc = std::system(cmd.c_str());
    Outcome r;
    r.dir = dir_;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.screen = read_file(dir_ / ".screen");
    fs::remove(dir_ / ".replies");
    fs::remove(dir_ / ".screen");
    return r;
  }

 private:
  fs::path dir_;
};

inline Split run_split(const Folder& f, const std::string& args, const std::string& input = "") {
  return run_split(f.path(), args, input);
}

inline fs::path test_data(const std::string& name) { return fs::path(VELMAR_TEST_DATA) / name; }
// build/velmar as a child in its own process group, its keyboard and screen
// through pipes, so that a test can answer prompts, wait, and send signals
// at chosen moments. Every wait is bounded.
class Child {
 public:
  struct Options {
    rlim_t file_size_limit = RLIM_INFINITY;
    bool ignore_sigxfsz = true;
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  };

  Child(const fs::path& dir, Options opt) : Child(dir, opt, 0) {}
  explicit Child(const fs::path& dir) : Child(dir, Options{}, 0) {}
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }

  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_; }

  void type(const std::string& text) {
    ssize_t n = ::write(to_, text.data(), text.size());
    (void)n;
  }
  void close_keyboard() {
    ::close(to_);
    to_ = -1;
  }
  // The reader of the screen goes away, as `velmar | head` does.
  void close_screen() {
    ::close(from_);
    from_ = -1;
    eof_ = true;
  }

  // Reads the screen until it shows `text` after what was seen so far.
  bool wait_for(const std::string& text, int seconds = 20) {
    std::size_t at = std::string::npos;
    if (!wait_until([&] { return (at = screen_.find(text, seen_)) != std::string::npos; }, seconds)) return false;
    seen_ = at + text.size();
    return true;
  }
  // Reads the screen while `done` is false, for at most `seconds`.
  bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 1) > 0) {
        char buf[4096];
        const ssize_t n = ::read(from_, buf, sizeof buf);
        if (n > 0) screen_.append(buf, static_cast<std::size_t>(n));
        if (n == 0) {
          eof_ = true;
          if (!done()) return false;
        }
      }
    }
    return true;
  }

  void signal(int sig) { ::kill(pid_, sig); }
  // As a terminal does: to the whole foreground process group.
  void signal_group(int sig) { ::kill(-pid_, sig); }

  // What the program has written to the screen that the test has not read.
  std::size_t unread_screen() const {
    int n = 0;
    ::ioctl(from_, FIONREAD, &n);
    return static_cast<std::size_t>(n);
  }

  // Waits for the end without reading the screen; -1 when it does not end
  // in time.
  int wait_unread(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      ::usleep(1000);
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Reads the rest of the screen and waits for the end; -1 when it does not
  // end in time (it is then killed).
  int finish(int seconds = 30) {
    wait_until([this] { return eof_; }, seconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      ::usleep(1000);
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  Child(const fs::path& dir, Options opt, int) {
    std::signal(SIGPIPE, SIG_IGN);  // typing to a child that has ended
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::setenv("HOME", dir.c_str(), 1);
      for (const auto& [name, value] : opt.environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::signal(SIGPIPE, SIG_DFL);  // as from a shell
      std::signal(SIGXFSZ, opt.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
      rlimit lim{opt.file_size_limit, opt.file_size_limit};
      if (opt.file_size_limit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &lim);
      ::execl(VELMAR_BINARY, VELMAR_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ::fcntl(from_, F_SETFL, ::fcntl(from_, F_GETFL) | O_NONBLOCK);
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool reaped_ = false, eof_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

inline fs::path e2e_path(const std::string& rel) { return fs::path(VELMAR_SOURCE_DIR) / "tests/e2e" / rel; }

// The names of the expected runs (the folders of tests/e2e/expected), sorted.
inline std::vector<std::string> expected_runs() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(e2e_path("expected")))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The KEY=VALUE lines of a run's settings file.
inline std::map<std::string, std::string> settings(const fs::path& file) {
  std::map<std::string, std::string> kv;
  std::istringstream in(read_file(file));
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

}  // namespace velmar::e2e
