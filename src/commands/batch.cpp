#include "commands/batch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "selection/companions.hpp"

namespace velmar::commands {

namespace fs = std::filesystem;

namespace {

// The signal that stops the batch; the handler only notes it and wakes the
// wait through a pipe.
volatile sig_atomic_t g_stop_signal = 0;
int g_wake_fd = -1;

extern "C" void note_stop(int sig) {
  if (g_stop_signal == 0) g_stop_signal = sig;
  if (g_wake_fd >= 0) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake_fd, &c, 1);
    errno = saved;
  }
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// The raw text of "key": VALUE in text (a string without its quotes).
std::string field(std::string_view text, std::string_view key) {
  const std::string pattern = "\"" + std::string(key) + "\": ";
  const std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return "";
  std::size_t b = at + pattern.size();
  if (b < text.size() && text[b] == '"') {
    const std::size_t e = text.find('"', b + 1);
    return e == std::string_view::npos ? "" : std::string(text.substr(b + 1, e - b - 1));
  }
  std::size_t e = text.find_first_of(",}\n", b);
  std::string v(text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
  return v == "null" ? "" : v;
}

std::string_view object(std::string_view text, std::string_view key) {
  const std::string pattern = "\"" + std::string(key) + "\": {";
  const std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return {};
  const std::size_t e = text.find('}', at);
  return text.substr(at, e == std::string_view::npos ? std::string_view::npos : e - at + 1);
}

struct Running {
  pid_t pid = -1;
  int err_fd = -1;
  std::size_t row = 0;
  std::string errors;
};

// The list of files: "-" stands for the names on standard input, one a line.
std::vector<std::string> input_files(const std::vector<std::string>& given, std::istream& list) {
  std::vector<std::string> files;
  for (const std::string& g : given) {
    if (g != "-") {
      files.push_back(g);
      continue;
    }
    std::string line;
    while (std::getline(list, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) files.push_back(line);
    }
  }
  return files;
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const std::string prefix = "velmar select: ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

// Whatever takes the name keeps it unless replacing was asked for.
bool place_file(const std::string& temp, const std::string& name, bool replace) {
  if (replace) return ::rename(temp.c_str(), name.c_str()) == 0;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(temp.c_str(), name.c_str()) != 0) return false;
  ::unlink(temp.c_str());
  return true;
}

bool write_summary(const std::string& dir, const std::string& bytes, bool replace, std::string& why) {
  std::string temp = dir + "/.summary.csv.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (!ok || ::fsync(fd) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  ::close(fd);
  if (!place_file(temp, dir + "/summary.csv", replace)) {
    why = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

class Batch {
 public:
  Batch(const CommandLine& cl, std::vector<std::string> files, std::ostream& errors)
      : cl_(cl), errors_(errors), progress_(!cl.settings.quiet && ::isatty(STDERR_FILENO)) {
    for (std::string& f : files) {
      BatchRow row;
      row.file = std::move(f);
      rows_.push_back(std::move(row));
    }
    jobs_ = cl.jobs > 0 ? cl.jobs : static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  }

  // Runs every file, or those started before a signal; false when the
  // batch was stopped.
  void run() {
    std::map<std::string, std::string> stems;  // stem: the first input that had it
    std::size_t next = 0;
    start_ = std::chrono::steady_clock::now();
    for (;;) {
      while (g_stop_signal == 0 && static_cast<int>(running_.size()) < jobs_ && next < rows_.size()) {
        const std::size_t i = next++;
        if (startable(i, stems)) start(i);
        show_progress();
      }
      if (running_.empty()) break;
      wait_for_children();
      if (g_stop_signal != 0 && !forwarded_) {
        // Children of a terminal's Ctrl-C have it already; one more is harmless.
        for (const Running& r : running_) ::kill(r.pid, g_stop_signal);
        forwarded_ = true;
      }
      show_progress();
    }
    if (progress_) errors_ << "\n" << std::flush;
  }

  const std::vector<BatchRow>& rows() const { return rows_; }
  bool any_failed() const {
    for (const BatchRow& r : rows_)
      if (r.status == "failed") return true;
    return false;
  }

 private:
  std::string out(const std::string& stem, const char* ext) const { return cl_.out_dir + "/" + stem + ext; }

  // The new file's name says its layout.
  const char* new_file_ext() const {
    switch (cl_.settings.output_layout) {
      case datafiles::OutputLayout::Measurement: return ".rwl";
      case datafiles::OutputLayout::Csv: return ".csv";
      default: return ".cmp";
    }
  }

  bool startable(std::size_t i, std::map<std::string, std::string>& stems) {
    BatchRow& row = rows_[i];
    const std::string stem = output_stem(row.file);
    if (stem.empty()) return fail(row, "no output name can be made from this file name");
    auto [it, fresh] = stems.emplace(stem, row.file);
    if (!fresh) return fail(row, "the output name " + stem + " is taken by an earlier input, " + it->second);
    if (std::string(new_file_ext()) == ".csv" && stem == "summary")
      return fail(row, "the output name summary.csv is the batch's summary");
    // A record left by another run would be read as this run's.
    const std::string record = out(stem, ".LOG.json");
    struct stat st {};
    if (::lstat(record.c_str(), &st) == 0) return fail(row, record + " exists");
    return true;
  }

  bool fail(BatchRow& row, const std::string& message) {
    row.status = "failed";
    row.message = message;
    ++failed_;
    ++done_;
    return false;
  }

  void start(std::size_t i) {
    BatchRow& row = rows_[i];
    const std::string stem = output_stem(row.file);
    std::vector<std::string> args = {"velmar", "select",          "-o",     out(stem, new_file_ext()),
                                     "--log",  out(stem, ".LOG"), "--quiet"};
    args.insert(args.end(), cl_.settings.as_given.begin(), cl_.settings.as_given.end());
    args.push_back("--");
    args.push_back(row.file);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      fail(row, std::string("cannot start a run: ") + std::strerror(errno));
      return;
    }
    // Until it runs the program, a child would take a stop signal with this
    // process's handler and lose it: the signal waits, blocked, for the
    // child's own default.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int sig : kStopSignals) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        if (now.sa_handler == note_stop) ::signal(sig, SIG_DFL);  // one ignored at start stays so
      }
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(pipe_fds[1], STDERR_FILENO);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);  // ignored here, not in the run
      ::execv("/proc/self/exe", argv.data());
      const char* why = "velmar select: cannot start a run\n";
      [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, why, std::strlen(why));
      ::_exit(1);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(pipe_fds[1]);
    if (pid < 0) {
      ::close(pipe_fds[0]);
      fail(row, std::string("cannot start a run: ") + std::strerror(errno));
      return;
    }
    running_.push_back({pid, pipe_fds[0], i, ""});
  }

  void wait_for_children() {
    std::vector<pollfd> fds;
    for (const Running& r : running_) fds.push_back({r.err_fd, POLLIN, 0});
    fds.push_back({wake_fd_read, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 500) < 0) return;  // a signal: the caller looks
    if (fds.back().revents & POLLIN) {
      char buf[64];
      [[maybe_unused]] ssize_t n = ::read(wake_fd_read, buf, sizeof buf);
    }
    for (std::size_t k = running_.size(); k-- > 0;) {
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(running_[k].err_fd, buf, sizeof buf);
      if (n > 0) {
        if (running_[k].errors.size() < 65536) running_[k].errors.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      finish(running_[k]);
      running_.erase(running_.begin() + static_cast<long>(k));
    }
  }

  void finish(Running& r) {
    ::close(r.err_fd);
    int status = 0;
    while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
    }
    BatchRow& row = rows_[r.row];
    ++done_;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    row.exit = std::to_string(code);
    if (code >= 128 && g_stop_signal != 0) {
      row.status = "not-run";
      row.message = std::string("stopped by ") + signal_name(code - 128);
      return;
    }
    if (code != 0) {
      row.status = "failed";
      row.message = first_line(r.errors);
      if (row.message.empty()) row.message = "the run ended with status " + row.exit;
      ++failed_;
      return;
    }
    const std::string record = out(output_stem(row.file), ".LOG.json");
    std::ifstream in(record, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      row.status = "selected";
      row.message = "no run record";
      return;
    }
    take_record(text.str(), row);
  }

  void show_progress() {
    if (!progress_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char line[128];
    std::snprintf(line, sizeof line, "\r%zu/%zu done, %zu failed, %.1f s", done_, rows_.size(), failed_, seconds);
    errors_ << line << std::flush;
  }

 public:
  int wake_fd_read = -1;

 private:
  const CommandLine& cl_;
  std::ostream& errors_;
  bool progress_;
  int jobs_ = 1;
  std::vector<BatchRow> rows_;
  std::vector<Running> running_;
  std::size_t done_ = 0, failed_ = 0;
  bool forwarded_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::string output_stem(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  // Outputs never hidden: ".rwl" gives rwl.cmp, not .rwl.cmp.
  name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void take_record(const std::string& json, BatchRow& row) {
  const std::string_view collection = object(json, "collection");
  const std::string_view selection = object(json, "selection");
  row.status = field(selection, "every_series_needed") == "true" ? "all-needed" : "selected";
  row.layout = field(json, "layout");
  row.series = field(collection, "series");
  row.rings = field(collection, "rings");
  row.first = field(collection, "first");
  row.last = field(collection, "last");
  row.selected = field(selection, "series");
  row.selected_rings = field(selection, "rings");
  row.below_before = field(selection, "years_below_target_before");
  row.below_after = field(selection, "years_below_target_after");
  std::size_t warnings = 0;
  for (std::size_t at = json.find("\"kind\": "); at != std::string::npos; at = json.find("\"kind\": ", at + 1))
    ++warnings;
  row.warnings = std::to_string(warnings);
  row.log = field(json, "log");
  row.record = field(json, "record");
  row.target = field(object(json, "parameters"), "target");
  const std::string_view statistics = object(json, "statistics");
  row.rbar = field(statistics, "rbar");
  row.eps_target = field(statistics, "target_eps");
  const std::string reached = field(statistics, "eps_target_reached");
  row.eps_reached = reached == "true" ? "TRUE" : reached == "false" ? "FALSE" : "";
  const std::string_view reliable = object(json, "reliable_period");
  row.reliable_from_collection = field(reliable, "from_collection");
  row.reliable_from_selection = field(reliable, "from_selection");
  row.sss_min = field(reliable, "sss_min");
}

std::string summary_csv(const std::vector<BatchRow>& rows, bool with_trees) {
  std::string out =
      "file,status,exit,message,layout,series,rings,first,last,selected,selected_rings,"
      "years_below_target_before,years_below_target_after,warnings,log,record,target,rbar,eps_target,eps_reached";
  out += with_trees ? ",reliable_from_collection,reliable_from_selection,sss_min\n" : "\n";
  for (const BatchRow& r : rows) {
    const std::string* fields[] = {&r.file,           &r.status,       &r.exit,        &r.message,    &r.layout,
                                   &r.series,         &r.rings,        &r.first,       &r.last,       &r.selected,
                                   &r.selected_rings, &r.below_before, &r.below_after, &r.warnings,   &r.log,
                                   &r.record,         &r.target,       &r.rbar,        &r.eps_target, &r.eps_reached};
    bool first = true;
    for (const std::string* f : fields) {
      if (!first) out += ',';
      first = false;
      out += selection::csv_field(*f);
    }
    if (with_trees)
      for (const std::string* f : {&r.reliable_from_collection, &r.reliable_from_selection, &r.sss_min})
        out += ',' + selection::csv_field(*f);
    out += '\n';
  }
  return out;
}

int run_batch(const CommandLine& cl, std::istream& list, std::ostream& errors) {
  const std::string summary = cl.out_dir + "/summary.csv";
  std::error_code ec;
  if (!fs::is_directory(cl.out_dir, ec) && ::mkdir(cl.out_dir.c_str(), 0777) != 0) {
    errors << "velmar batch: cannot make the folder " << cl.out_dir << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  struct stat st {};
  if (!cl.settings.overwrite && ::lstat(summary.c_str(), &st) == 0) {
    errors << "velmar batch: " << summary << " exists; --overwrite replaces it\n";
    return 1;
  }
  Batch batch(cl, input_files(cl.inputs, list), errors);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    errors << "velmar batch: " << std::strerror(errno) << "\n";
    return 1;
  }
  g_wake_fd = wake[1];
  batch.wake_fd_read = wake[0];
  struct sigaction sa {};
  sa.sa_handler = note_stop;
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) ::sigaction(sig, &sa, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);

  batch.run();

  std::string why;
  const bool written =
      write_summary(cl.out_dir, summary_csv(batch.rows(), cl.settings.statistics.trees()), cl.settings.overwrite, why);
  if (!written) errors << "velmar batch: " << summary << " could not be written: " << why << "\n";
  if (g_stop_signal != 0) return 128 + g_stop_signal;
  return !written || batch.any_failed() ? 1 : 0;
}

}  // namespace velmar::commands
