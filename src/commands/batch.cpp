#include "commands/batch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "commands/json.hpp"
#include "files/new_file.hpp"
#include "files/signals.hpp"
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

// A child that could not become a run for want of a resource (EAGAIN,
// ENOMEM, EMFILE, ENFILE) exits with this, and is started again later.
constexpr int kNoRoomToStart = 126;
constexpr int kCannotStart = 127;
// Waits, 100 ms each, for room to start a run when no run is going on whose
// end would make room.
constexpr int kRoomWaits = 100;

bool no_room(int error) { return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE; }

// What one file's run writes beside its new file: the whole set goes
// together, whether replaced or left half-made by a run that was killed.
constexpr const char* kOutputs[] = {"",         ".LOG",           ".LOG.json", ".LOG.depth.csv", ".LOG.series.csv",
                                    ".LOG.svg", ".LOG.series.svg"};
constexpr std::size_t kOutputCount = std::size(kOutputs);

struct Running {
  pid_t pid = -1;
  int err_fd = -1;
  std::size_t row = 0;
  std::string errors;
  std::array<bool, kOutputCount> existed{};  // the outputs there before the run began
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

bool write_summary(const std::string& path, const std::string& bytes, bool replace, std::string& why) {
  if (console::write_whole_file(path, bytes, replace)) return true;
  why = std::strerror(errno);
  return false;
}

// One batch at a time in a folder: a whole batch holds the folder's lock
// alone; the parts of a split list share it, each holding its own part's
// lock alone. The lock files go when the last holder ends.
class FolderClaim {
 public:
  // Empty `why` and true: held. False: another batch holds it (`busy`) or
  // the folder cannot be written (`why`).
  bool take(const std::string& dir, int shard, int shards, bool& busy, std::string& why) {
    busy = false;
    if (!hold(dir + "/.velmar-batch.lock", shards == 0 ? LOCK_EX : LOCK_SH, whole_, busy, why)) return false;
    if (shards == 0) return true;
    const std::string part =
        dir + "/.velmar-batch." + std::to_string(shard) + "-of-" + std::to_string(shards) + ".lock";
    return hold(part, LOCK_EX, part_, busy, why);
  }
  ~FolderClaim() {
    release(part_);
    release(whole_);
  }

 private:
  struct Held {
    std::string path;
    int fd = -1;
  };

  static bool hold(const std::string& path, int how, Held& held, bool& busy, std::string& why) {
    for (int tries = 0; tries < 100; ++tries) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        why = std::strerror(errno);
        return false;
      }
      if (::flock(fd, how | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EINTR) continue;
        busy = error == EWOULDBLOCK;
        why = std::strerror(error);
        return false;
      }
      // The last holder of an earlier batch may have removed it meanwhile.
      struct stat mine {
      }, named{};
      if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
          mine.st_dev == named.st_dev) {
        held = {path, fd};
        return true;
      }
      ::close(fd);
    }
    why = "its lock keeps changing";
    return false;
  }

  static void release(Held& held) {
    if (held.fd < 0) return;
    if (::flock(held.fd, LOCK_EX | LOCK_NB) == 0) ::unlink(held.path.c_str());
    ::close(held.fd);
    held.fd = -1;
  }

  Held whole_, part_;
};

// summary.K-of-N.csv, a part's summary.
bool is_summary_part(const std::string& name) {
  int k = 0, n = 0, used = 0;
  return std::sscanf(name.c_str(), "summary.%d-of-%d.csv%n", &k, &n, &used) == 2 &&
         static_cast<std::size_t>(used) == name.size() && name == summary_name(k, n);
}

// How the batch is wired to the process: what its runs' standard input and
// output are, how a stopping signal wakes it, and which signals its runs
// are to end by.
struct BatchWiring {
  int null_fd = -1;
  int wake_fd = -1;               // readable when a stopping signal came
  std::vector<int> stop_signals;  // those the batch handles
  int death_signal = SIGTERM;     // what a run gets when the batch dies
  bool sigpipe_ignored = false;   // at start, as it then stays in every run
};

class Batch {
 public:
  Batch(const CommandLine& cl, std::vector<std::string> files, std::ostream& errors)
      : cl_(cl), errors_(errors), progress_(!cl.settings.quiet && ::isatty(STDERR_FILENO)) {
    // Every part of a split list judges a shared stem alike: by the whole list.
    std::map<std::string, std::string> stems;  // stem: the first input that had it
    for (std::size_t k = 0; k < files.size(); ++k) {
      const std::string stem = output_stem(files[k]);
      std::string taken;
      if (!stem.empty()) {
        auto [it, fresh] = stems.emplace(stem, files[k]);
        if (!fresh) taken = it->second;
      }
      if (cl.shards != 0 && static_cast<int>(k % static_cast<std::size_t>(cl.shards)) != cl.shard - 1) continue;
      BatchRow row;
      row.position = k + 1;
      row.file = std::move(files[k]);
      if (stem.empty()) {
        fail(row, "no output name can be made from this file name");
      } else if (!taken.empty()) {
        fail(row, "the output name " + stem + " is taken by an earlier input, " + taken);
      } else if (std::string(new_file_ext()) == ".csv" && (stem == "summary" || is_summary_part(stem + ".csv"))) {
        fail(row, "the output name " + stem + ".csv is the batch's summary");
      } else {
        pending_.push_back(rows_.size());
      }
      rows_.push_back(std::move(row));
    }
    jobs_ = cl.jobs > 0 ? cl.jobs : static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  }

  // The records an earlier batch left for files of this list.
  std::vector<std::string> earlier_records() const {
    std::vector<std::string> found;
    for (std::size_t i : pending_) {
      const std::string record = out(output_stem(rows_[i].file), ".LOG.json");
      struct stat st {};
      if (::lstat(record.c_str(), &st) == 0) found.push_back(record);
    }
    return found;
  }

  // Runs every file, or those started before a signal.
  void run(const BatchWiring& wiring) {
    wiring_ = wiring;
    jobs_ = jobs_within_limits(jobs_);
    start_ = std::chrono::steady_clock::now();
    for (;;) {
      while (g_stop_signal == 0 && !no_room_ && static_cast<int>(running_.size()) < jobs_ && !pending_.empty()) {
        const std::size_t i = pending_.front();
        pending_.pop_front();
        if (prepare_outputs(rows_[i])) start(i);
        show_progress();
      }
      if (running_.empty()) {
        if (g_stop_signal != 0 || pending_.empty()) break;
        // Nothing going on whose end would make room: wait a while.
        if (++room_waits_ > kRoomWaits) {
          const std::size_t i = pending_.front();
          pending_.pop_front();
          fail(rows_[i], "cannot start a run: " + no_room_reason_);
          room_waits_ = 0;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        no_room_ = false;
        continue;
      }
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

  // The name of output k of a file (kOutputs; the first is the new file).
  std::string output(const std::string& stem, std::size_t k) const {
    return out(stem, k == 0 ? new_file_ext() : kOutputs[k]);
  }

  // With --overwrite, a file's earlier outputs go as a whole before its
  // run, so that none of them is left to pass for this run's; without it,
  // a record already there would be read as this run's. False when the run
  // cannot start: the row is failed then, with the reason.
  bool prepare_outputs(BatchRow& row) {
    const std::string stem = output_stem(row.file);
    const std::string record = out(stem, ".LOG.json");
    struct stat st {};
    if (!cl_.settings.overwrite) {
      if (::lstat(record.c_str(), &st) == 0) return fail(row, record + " exists");
      return true;
    }
    const std::string new_file = output(stem, 0);
    if (held_by_a_live_run(new_file)) return fail(row, new_file + " is held by a run going on");
    for (std::size_t k = 0; k < kOutputCount; ++k) {
      const std::string path = output(stem, k);
      if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0)
        return fail(row, "cannot replace " + path + ": " + std::strerror(errno));
    }
    return true;
  }

  static bool held_by_a_live_run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  }

  bool fail(BatchRow& row, const std::string& message) {
    row.status = "failed";
    row.message = message;
    ++failed_;
    ++done_;
    return false;
  }

  // No room for another run now: it waits for one going on to end.
  void wait_for_room(std::size_t i, int error) {
    pending_.push_front(i);
    no_room_ = true;
    no_room_reason_ = std::strerror(error);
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

    Running r;
    r.row = i;
    for (std::size_t k = 0; k < kOutputCount; ++k) {
      struct stat st {};
      r.existed[k] = ::lstat(output(stem, k).c_str(), &st) == 0;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      if (no_room(errno)) return wait_for_room(i, errno);
      fail(row, std::string("cannot start a run: ") + std::strerror(errno));
      return;
    }
    // Until it runs the program, a child would take a stop signal with this
    // process's handler and lose it: the signal waits, blocked, for the
    // child's own default.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : wiring_.stop_signals) sigaddset(&stops, sig);
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The run ends with the batch, cleanly if it can.
      ::prctl(PR_SET_PDEATHSIG, wiring_.death_signal);
      if (::getppid() != parent) ::_exit(kCannotStart);
      for (int sig : wiring_.stop_signals) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        if (now.sa_handler == note_stop) ::signal(sig, SIG_DFL);  // one ignored at start stays so
      }
      ::dup2(wiring_.null_fd, STDIN_FILENO);
      ::dup2(wiring_.null_fd, STDOUT_FILENO);
      ::dup2(pipe_fds[1], STDERR_FILENO);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (!wiring_.sigpipe_ignored) ::signal(SIGPIPE, SIG_DFL);  // ignored here, not in the run
      ::execv("/proc/self/exe", argv.data());
      const int error = errno;
      const char* why = "velmar select: cannot start a run: ";
      [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, why, std::strlen(why));
      const char* reason = ::strerror(error);
      n = ::write(STDERR_FILENO, reason, std::strlen(reason));
      n = ::write(STDERR_FILENO, "\n", 1);
      ::_exit(no_room(error) ? kNoRoomToStart : kCannotStart);
    }
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(pipe_fds[1]);
    if (pid < 0) {
      ::close(pipe_fds[0]);
      if (no_room(error)) return wait_for_room(i, error);
      fail(row, std::string("cannot start a run: ") + std::strerror(error));
      return;
    }
    r.pid = pid;
    r.err_fd = pipe_fds[0];
    running_.push_back(std::move(r));
  }

  void wait_for_children() {
    std::vector<pollfd> fds;
    for (const Running& r : running_) fds.push_back({r.err_fd, POLLIN, 0});
    fds.push_back({wiring_.wake_fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 500) < 0) return;  // a signal: the caller looks
    if (fds.back().revents & POLLIN) {
      char buf[64];
      [[maybe_unused]] ssize_t n = ::read(wiring_.wake_fd, buf, sizeof buf);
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
      if (finish(running_[k])) {
        no_room_ = false;  // an end makes room
        room_waits_ = 0;
      }
      running_.erase(running_.begin() + static_cast<long>(k));
    }
  }

  // A run killed without its own orderly end (SIGKILL, a fault) may have
  // left its new file's placeholder and temporary, an unfinished log and
  // companions: what was not there before it began goes.
  void remove_half_made(const Running& r) {
    const std::string stem = output_stem(rows_[r.row].file);
    for (std::size_t k = 0; k < kOutputCount; ++k) {
      const std::string path = output(stem, k);
      struct stat st {};
      if (!r.existed[k] && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    console::sweep_leftovers(cl_.out_dir, stem + new_file_ext());
  }

  // False when the run could not start for want of room: it waits again.
  bool finish(Running& r) {
    ::close(r.err_fd);
    int status = 0;
    while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
    }
    BatchRow& row = rows_[r.row];
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoRoomToStart && g_stop_signal == 0) {
      pending_.push_front(r.row);  // started again once a run has ended
      no_room_ = true;
      no_room_reason_ = first_line(r.errors);
      if (no_room_reason_.starts_with("cannot start a run: ")) no_room_reason_.erase(0, 20);
      return false;
    }
    ++done_;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    row.exit = std::to_string(code);
    if (WIFSIGNALED(status)) remove_half_made(r);
    if (code >= 128 && g_stop_signal != 0 && code - 128 == g_stop_signal) {
      row.status = "not-run";
      row.message = "stopped by " + console::signals::name(code - 128);
      return true;
    }
    if (code != 0) {
      row.status = "failed";
      row.message = WIFSIGNALED(status) ? "the run was killed by " + console::signals::name(WTERMSIG(status))
                                        : first_line(r.errors);
      if (row.message.empty()) row.message = "the run ended with status " + row.exit;
      ++failed_;
      return true;
    }
    const std::string record = out(output_stem(row.file), ".LOG.json");
    std::ifstream in(record, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      row.status = "selected";
      row.message = "no run record";
      return true;
    }
    if (!take_record(text.str(), row)) {
      row.status = "selected";
      row.message = "the run record could not be read";
    }
    return true;
  }

  void show_progress() {
    if (!progress_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char line[128];
    std::snprintf(line, sizeof line, "\r%zu/%zu done, %zu failed, %.1f s", done_, rows_.size(), failed_, seconds);
    errors_ << line << std::flush;
  }

 private:
  const CommandLine& cl_;
  std::ostream& errors_;
  bool progress_;
  int jobs_ = 1;
  BatchWiring wiring_;
  std::vector<BatchRow> rows_;
  std::deque<std::size_t> pending_;  // rows to run, in order
  std::vector<Running> running_;
  std::size_t done_ = 0, failed_ = 0;
  bool forwarded_ = false;
  bool no_room_ = false;  // a start found no room: none until a run ends
  std::string no_room_reason_;
  int room_waits_ = 0;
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

bool take_record(const std::string& json, BatchRow& row) {
  const std::optional<JsonValue> read = read_json(json);
  if (!read) return false;
  const JsonValue& record = *read;
  const JsonValue& collection = record["collection"];
  const JsonValue& selection = record["selection"];
  row.status = selection["every_series_needed"].boolean ? "all-needed" : "selected";
  row.layout = record["layout"].scalar();
  row.series = collection["series"].scalar();
  row.rings = collection["rings"].scalar();
  row.first = collection["first"].scalar();
  row.last = collection["last"].scalar();
  row.selected = selection["series"].scalar();
  row.selected_rings = selection["rings"].scalar();
  row.below_before = selection["years_below_target_before"].scalar();
  row.below_after = selection["years_below_target_after"].scalar();
  row.warnings = std::to_string(record["reading_warnings"].items.size());
  row.log = record["log"].scalar();
  row.record = record["record"].scalar();
  row.target = record["parameters"]["target"].scalar();
  const JsonValue& statistics = record["statistics"];
  row.rbar = statistics["rbar"].scalar();
  row.eps_target = statistics["target_eps"].scalar();
  const JsonValue& reached = statistics["eps_target_reached"];
  row.eps_reached = reached.type != JsonValue::Type::Bool ? "" : reached.boolean ? "TRUE" : "FALSE";
  const JsonValue& reliable = record["reliable_period"];
  row.reliable_from_collection = reliable["from_collection"].scalar();
  row.reliable_from_selection = reliable["from_selection"].scalar();
  row.sss_min = reliable["sss_min"].scalar();
  return true;
}

std::string summary_csv(const std::vector<BatchRow>& rows, bool with_trees, bool with_position) {
  std::string out = with_position ? "position," : "";
  out +=
      "file,status,exit,message,layout,series,rings,first,last,selected,selected_rings,"
      "years_below_target_before,years_below_target_after,warnings,log,record,target,rbar,eps_target,eps_reached";
  out += with_trees ? ",reliable_from_collection,reliable_from_selection,sss_min\n" : "\n";
  for (const BatchRow& r : rows) {
    if (with_position) out += std::to_string(r.position) + ",";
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

// The number of descriptors open now.
static int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n - 1;  // the listing's own
  }
  return 3;
}

// Each running run holds a descriptor here (two while it starts), and is a
// process of the user.
int jobs_within_limits(int wanted) {
  int jobs = wanted;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long room = static_cast<long>(files.rlim_cur) - open_descriptors() - 3;
    jobs = static_cast<int>(std::min<long>(jobs, std::max(1L, room)));
  }
  rlimit processes{};
  if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY) {
    const long room = static_cast<long>(processes.rlim_cur) - 1;
    jobs = static_cast<int>(std::min<long>(jobs, std::max(1L, room)));
  }
  return jobs;
}

std::string summary_name(int shard, int shards) {
  if (shards == 0) return "summary.csv";
  return "summary." + std::to_string(shard) + "-of-" + std::to_string(shards) + ".csv";
}

namespace {

// The folder made with its parents when missing; a file, a link to nothing
// or a folder that cannot be searched refused before any run, with why.
bool prepare_folder(const std::string& dir, std::ostream& errors) {
  auto refuse = [&](const std::string& why) {
    errors << "velmar batch: cannot use the folder " << dir << ": " << why << "\n";
    return false;
  };
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(dir.c_str(), &st) != 0)
    return refuse(std::string("it is a link to nothing (") + std::strerror(errno) + ")");
  std::string made;
  for (const fs::path& part : fs::path(dir)) {
    made = made.empty() ? part.string() : (fs::path(made) / part).string();
    if (part.empty() || part == "/") continue;
    if (::mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) return refuse(std::strerror(errno));
  }
  if (::stat(dir.c_str(), &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refuse(std::strerror(ENOTDIR));
  return true;
}

// Records of summary.csv split at its line ends outside quotes.
std::vector<std::string> csv_records(const std::string& text) {
  std::vector<std::string> records;
  std::string record;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      records.push_back(std::move(record));
      record.clear();
    } else {
      record += c;
    }
  }
  if (!record.empty()) records.push_back(std::move(record));
  return records;
}

std::string numbers(const std::vector<std::size_t>& list) {
  std::string text;
  for (std::size_t k = 0; k < list.size() && k < 20; ++k) text += (k ? ", " : "") + std::to_string(list[k]);
  if (list.size() > 20) text += " and " + std::to_string(list.size() - 20) + " more";
  return text;
}

// The parts of a split list: K and its file's name, all of one split of N.
struct SummaryParts {
  std::map<int, std::string> names;
  int shards = 0;
};

bool find_parts(const std::string& dir, SummaryParts& parts, std::ostream& errors) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!is_summary_part(name)) continue;
    int k = 0, n = 0;
    std::sscanf(name.c_str(), "summary.%d-of-%d.csv", &k, &n);
    if (parts.shards != 0 && n != parts.shards) {
      errors << "velmar batch: " << dir << " holds parts of different splits: " << parts.names.begin()->second
             << " and " << name << "\n";
      return false;
    }
    parts.shards = n;
    parts.names[k] = name;
  }
  if (ec) {
    errors << "velmar batch: cannot read the folder " << dir << ": " << ec.message() << "\n";
    return false;
  }
  if (parts.names.empty()) {
    errors << "velmar batch: no summary.K-of-N.csv in " << dir << "\n";
    return false;
  }
  return true;
}

// The rows of every part by their position in the whole list (without it),
// and the header they share.
bool read_parts(const std::string& dir, const SummaryParts& parts, std::string& header,
                std::map<std::size_t, std::string>& rows, std::ostream& errors) {
  for (const auto& [k, name] : parts.names) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      errors << "velmar batch: cannot read " << dir << "/" << name << ": " << std::strerror(errno) << "\n";
      return false;
    }
    const std::vector<std::string> records = csv_records(text.str());
    if (records.empty() || !records[0].starts_with("position,") || (!header.empty() && records[0] != header)) {
      errors << "velmar batch: " << dir << "/" << name << " is no part of this split (its header differs)\n";
      return false;
    }
    header = records[0];
    for (std::size_t r = 1; r < records.size(); ++r) {
      const std::size_t comma = records[r].find(',');
      std::size_t position = 0;
      const auto [end, bad] = std::from_chars(records[r].data(), records[r].data() + comma, position);
      if (bad != std::errc() || end != records[r].data() + comma || position == 0 ||
          static_cast<int>((position - 1) % static_cast<std::size_t>(parts.shards)) != k - 1 ||
          !rows.emplace(position, records[r].substr(comma + 1)).second) {
        errors << "velmar batch: " << dir << "/" << name << ": line " << r + 1 << " has no position of its own\n";
        return false;
      }
    }
  }
  return true;
}

// A part or a position missing leaves the whole list untold: no summary.
bool whole_list(const std::string& dir, const SummaryParts& parts, const std::map<std::size_t, std::string>& rows,
                std::ostream& errors) {
  std::vector<std::size_t> missing_parts, missing_positions;
  for (int k = 1; k <= parts.shards; ++k)
    if (!parts.names.count(k)) missing_parts.push_back(static_cast<std::size_t>(k));
  const std::size_t last = rows.empty() ? 0 : rows.rbegin()->first;
  for (std::size_t p = 1; p <= last; ++p)
    if (!rows.count(p) && parts.names.count(static_cast<int>((p - 1) % static_cast<std::size_t>(parts.shards)) + 1))
      missing_positions.push_back(p);
  if (missing_parts.empty() && missing_positions.empty()) return true;
  errors << "velmar batch: " << dir << "/summary.csv not written:";
  if (!missing_parts.empty()) errors << " parts missing (of " << parts.shards << "): " << numbers(missing_parts) << ";";
  if (!missing_positions.empty()) errors << " positions missing: " << numbers(missing_positions) << ";";
  errors << " the whole list would be untold\n";
  return false;
}

int merge_summaries(const CommandLine& cl, std::ostream& errors) {
  const std::string& dir = cl.merge_dir;
  SummaryParts parts;
  std::string header;
  std::map<std::size_t, std::string> rows;  // position: the row without it
  if (!find_parts(dir, parts, errors) || !read_parts(dir, parts, header, rows, errors) ||
      !whole_list(dir, parts, rows, errors))
    return 1;
  std::string bytes = header.substr(header.find(',') + 1) + "\n";
  for (const auto& [position, row] : rows) bytes += row + "\n";
  const std::string summary = dir + "/summary.csv";
  struct stat st {};
  if (!cl.settings.overwrite && ::lstat(summary.c_str(), &st) == 0) {
    errors << "velmar batch: " << summary << " exists; --overwrite replaces it\n";
    return 1;
  }
  std::string why;
  if (!write_summary(summary, bytes, cl.settings.overwrite, why)) {
    errors << "velmar batch: " << summary << " could not be written: " << why << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int run_batch(const CommandLine& cl, std::istream& list, std::ostream& errors) {
  if (!cl.merge_dir.empty()) return merge_summaries(cl, errors);
  const std::string summary = cl.out_dir + "/" + summary_name(cl.shard, cl.shards);
  if (!prepare_folder(cl.out_dir, errors)) return 1;
  FolderClaim claim;
  bool busy = false;
  std::string why;
  if (!claim.take(cl.out_dir, cl.shard, cl.shards, busy, why)) {
    if (busy)
      errors << "velmar batch: another batch is writing into " << cl.out_dir << "; one batch at a time in a folder\n";
    else
      errors << "velmar batch: cannot write in the folder " << cl.out_dir << ": " << why << "\n";
    return 1;
  }
  Batch batch(cl, input_files(cl.inputs, list), errors);
  // A folder holding an earlier batch's results: without --overwrite they
  // stay, and this batch does not start.
  struct stat st {};
  if (!cl.settings.overwrite) {
    std::vector<std::string> earlier = batch.earlier_records();
    if (::lstat(summary.c_str(), &st) == 0) earlier.insert(earlier.begin(), summary);
    if (!earlier.empty()) {
      errors << "velmar batch: " << earlier.front() << " exists";
      if (earlier.size() > 1) errors << " (and " << earlier.size() - 1 << " more of an earlier batch)";
      errors << "; --overwrite replaces it\n";
      return 1;
    }
  }
  // Once, for all its runs: none of them lists the folder again.
  console::sweep_leftovers(cl.out_dir);
  ::setenv(console::kSweptFolderVariable, console::swept_folder_mark(cl.out_dir).c_str(), 1);

  int wake[2];
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0 || null_fd < 0) {
    errors << "velmar batch: " << std::strerror(errno) << "\n";
    return 1;
  }
  g_wake_fd = wake[1];
  BatchWiring wiring;
  wiring.null_fd = null_fd;
  wiring.wake_fd = wake[0];
  struct sigaction sa {};
  sa.sa_handler = note_stop;
  sigemptyset(&sa.sa_mask);
  for (int sig : console::signals::ending_signals()) {
    if (sig == SIGPIPE) continue;  // an error line nobody reads is no reason to stop
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
    wiring.stop_signals.push_back(sig);
  }
  if (std::find(wiring.stop_signals.begin(), wiring.stop_signals.end(), SIGTERM) == wiring.stop_signals.end())
    wiring.death_signal = SIGKILL;  // SIGTERM ignored would leave the runs going on
  wiring.sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;

  batch.run(wiring);

  const bool written = write_summary(summary, summary_csv(batch.rows(), cl.settings.statistics.trees(), cl.shards != 0),
                                     cl.settings.overwrite, why);
  if (!written) errors << "velmar batch: " << summary << " could not be written: " << why << "\n";
  if (g_stop_signal != 0) return 128 + g_stop_signal;
  return !written || batch.any_failed() ? 1 : 0;
}

}  // namespace velmar::commands
