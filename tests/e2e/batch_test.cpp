// velmar batch: each file's run is the select run of that file, its row in
// summary.csv agrees with that run, and no run touches another.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>
#include <random>

#include "commands/batch.hpp"
#include "json_reader.hpp"
#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// A value of a run record as summary.csv shows it: null as an empty field.
std::string shown(const JsonValue& v) {
  if (v.type == JsonValue::Type::Bool) return v.boolean ? "true" : "false";
  return v.text;
}

// What summary.csv says of a run, from its record read by the tests' own
// reader: the status, then layout to warnings.
struct Recorded {
  std::string status;
  std::vector<std::string> figures;
};
Recorded recorded(const std::string& json) {
  const JsonValue r = read_json(json);
  const JsonValue &c = r["collection"], &s = r["selection"];
  return {s["every_series_needed"].boolean ? "all-needed" : "selected",
          {shown(r["layout"]), shown(c["series"]), shown(c["rings"]), shown(c["first"]), shown(c["last"]),
           shown(s["series"]), shown(s["rings"]), shown(s["years_below_target_before"]),
           shown(s["years_below_target_after"]), std::to_string(r["reading_warnings"].items.size())}};
}

// A collection in the measurement layout: n series of random spans within
// the years from `first`, values in hundredths, 999 end markers.
std::string measurement_file(int n, int first, int years, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  char id[16];
  for (int k = 1; k <= n; ++k) {
    const int length = 30 + static_cast<int>(rng() % static_cast<unsigned>(years - 30));
    const int start = first + static_cast<int>(rng() % static_cast<unsigned>(years - length + 1));
    std::snprintf(id, sizeof id, "G%05d  ", k);
    std::vector<int> values;
    for (int y = 0; y < length; ++y) values.push_back(5 + static_cast<int>(rng() % 395u));
    out += measurement_lines(std::string(id, 8), start, values);
  }
  return out;
}

// summary.csv's rows as fields (no field here holds a line end).
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        row.emplace_back();
      } else {
        row.back() += c;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

const char* const kHeader =
    "file,status,exit,message,layout,series,rings,first,last,selected,selected_rings,"
    "years_below_target_before,years_below_target_after,warnings,log,record,target,rbar,eps_target,eps_reached";

TEST(Batch, EveryRowAgreesWithASelectRunOfItsFile) {
  Folder f;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(VELMAR_SOURCE_DIR) / "tests/data/itrdb"))
    if (e.path().extension() == ".rwl") {
      f.copy_in(e.path());
      files.push_back(e.path().filename().string());
    }
  for (unsigned k = 1; k <= 6; ++k) {
    const std::string name = "gen" + std::to_string(k) + ".rwl";
    write_file(f.path() / name, measurement_file(10 + 15 * static_cast<int>(k), 1500, 300, k));
    files.push_back(name);
  }
  f.copy_in(test_data("co021.cmp"));
  files.push_back("co021.cmp");
  std::sort(files.begin(), files.end());
  std::string list;
  for (const std::string& n : files) list += n + "\n";

  const std::string options = " --target 8 --exclude-length 40";
  const Split b = run_split(f.path(), "batch - --out-dir out --jobs 3" + options, list);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.err, "") << "no progress line when standard error is no terminal";
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), files.size() + 1);
  EXPECT_EQ(read_file(f.path() / "out/summary.csv").substr(0, std::string(kHeader).size() + 1),
            std::string(kHeader) + "\n");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& row = rows[i + 1];
    ASSERT_EQ(row.size(), 20u) << files[i];
    EXPECT_EQ(row[0], files[i]) << "rows in the order given";
    const std::string stem = fs::path(files[i]).stem().string();

    // The same run by select in a folder of its own.
    Folder one;
    one.copy_in(f.path() / files[i]);
    fs::create_directory(one.path() / "out");
    const Split s = run_split(one.path(), "select " + files[i] + " -o out/" + stem + ".cmp --log out/" + stem + ".LOG" +
                                              options + " --quiet");
    EXPECT_EQ(row[2], std::to_string(s.status)) << files[i];
    for (const std::string ext : {".cmp", ".LOG", ".LOG.depth.csv", ".LOG.series.csv", ".LOG.svg"}) {
      EXPECT_EQ(fs::exists(f.path() / "out" / (stem + ext)), fs::exists(one.path() / "out" / (stem + ext)))
          << files[i] << ext;
      EXPECT_TRUE(read_file(f.path() / "out" / (stem + ext)) == read_file(one.path() / "out" / (stem + ext)))
          << files[i] << ext;
    }
    const Recorded want = recorded(read_file(one.path() / "out" / (stem + ".LOG.json")));
    EXPECT_EQ(row[1], want.status) << files[i];
    EXPECT_EQ(std::vector<std::string>(row.begin() + 4, row.begin() + 14), want.figures) << files[i];
    EXPECT_FALSE(want.figures[1].empty()) << files[i];
  }
}

// With the tree options each run counts trees, and summary.csv gains the
// reliable period and the lowest SSS of each run's record.
TEST(Batch, TreeOptionsReachEveryRunAndTheSummary) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("wa082.rwl"));
  const Split b = run_split(f.path(), "batch ca533.rwl wa082.rwl --out-dir out --ids 3,2,1 --target 8 --reliable 0.9");
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string summary = read_file(f.path() / "out/summary.csv");
  EXPECT_EQ(summary.substr(0, summary.find('\n')),
            std::string(kHeader) + ",reliable_from_collection,reliable_from_selection,sss_min");
  const auto rows = csv_rows(summary);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string stem = fs::path(rows[i][0]).stem().string();
    const std::string record = read_file(f.path() / "out" / (stem + ".LOG.json"));
    EXPECT_NE(record.find("\"threshold\": 0.9,"), std::string::npos) << stem;
    const JsonValue reliable = read_json(record)["reliable_period"];
    ASSERT_EQ(rows[i].size(), 23u);
    EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 20, rows[i].end()),
              (std::vector<std::string>{shown(reliable["from_collection"]), shown(reliable["from_selection"]),
                                        shown(reliable["sss_min"])}))
        << stem;
    EXPECT_FALSE(reliable["sss_min"].is_null()) << stem;
  }
  EXPECT_NE(read_file(f.path() / "out/ca533.LOG.series.csv").find(",tree,core\n"), std::string::npos);
}

TEST(Batch, ASharedStemAndUnreadableFilesFailAloneAndAreNamed) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  fs::create_directory(f.path() / "again");
  f.copy_in(test_data("ca533.rwl"), "again/ca533.rwl");
  f.copy_in(test_data("co021.cmp"));
  fs::create_directory(f.path() / "folder.rwl");
  write_file(f.path() / "noise.rwl", std::string("\x01\x02 not series\n", 15));
  const Split b = run_split(f.path(),
                            "batch ca533.rwl again/ca533.rwl folder.rwl missing.rwl noise.rwl co021.cmp "
                            "--out-dir out");
  EXPECT_EQ(b.status, 1) << b.err;
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1][1], "selected");
  EXPECT_EQ(rows[2][1], "failed");
  EXPECT_EQ(rows[2][2], "");
  EXPECT_EQ(rows[2][3], "the output name ca533 is taken by an earlier input, ca533.rwl");
  EXPECT_EQ(rows[3][1], "failed");
  EXPECT_NE(rows[3][3].find("folder.rwl"), std::string::npos);
  EXPECT_EQ(rows[4][1], "failed");
  EXPECT_EQ(rows[4][3], "Cannot open missing.rwl: No such file or directory");
  EXPECT_EQ(rows[5][1], "failed");
  EXPECT_EQ(rows[5][2], "1");
  EXPECT_EQ(rows[6][1], "selected") << "a failure does not stop the runs after it";
  // The second ca533 left nothing, the first is whole.
  Folder one;
  one.copy_in(test_data("ca533.rwl"));
  fs::create_directory(one.path() / "out");
  run_split(one.path(), "select ca533.rwl -o out/ca533.cmp --log out/ca533.LOG --quiet");
  EXPECT_TRUE(read_file(f.path() / "out/ca533.cmp") == read_file(one.path() / "out/ca533.cmp"));
}

// A run that selects nothing is a failure with its reason, never an empty
// new file called selected.
TEST(Batch, ARunThatSelectsNothingFails) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const Split b = run_split(f.path(), "batch ca533.rwl --out-dir out --exclude-length 1344");
  EXPECT_EQ(b.status, 1) << b.err;
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "failed");
  EXPECT_EQ(rows[1][3], "No series was selected: every series is shorter than the exclude length of 1344 years");
  EXPECT_EQ(names_in(f.path() / "out"), (std::set<std::string>{"ca533.LOG", "summary.csv"}));
  EXPECT_EQ(last_line(read_file(f.path() / "out/ca533.LOG")),
            ">> Run ended: No series was selected: every series is shorter than the exclude length of 1344 years; no "
            "new file was written");
}

// A data name of 250 characters: its new file, log and record fit, and
// the run makes them, whatever its temporary is called.
TEST(Batch, ALongDataNameGivesItsResults) {
  Folder f;
  const std::string stem(246, 'a');
  f.copy_in(test_data("co021.cmp"), stem + ".cmp");
  const Split b = run_split(f.path(), "batch " + stem + ".cmp --out-dir out");
  EXPECT_EQ(b.status, 0) << b.err;
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "selected") << rows[1][3];
  for (const char* ext : {".cmp", ".LOG", ".LOG.json"}) EXPECT_TRUE(fs::exists(f.path() / "out" / (stem + ext))) << ext;
  for (const std::string& n : names_in(f.path() / "out")) EXPECT_NE(n[0], '.') << "left: " << n;
}

TEST(Batch, AnExistingSummaryIsKeptUnlessOverwriteIsGiven) {
  Folder f;
  f.copy_in(test_data("co021.cmp"));
  fs::create_directory(f.path() / "out");
  write_file(f.path() / "out/summary.csv", "mine\n");
  const Split b = run_split(f.path(), "batch co021.cmp --out-dir out");
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.err.find("out/summary.csv exists"), std::string::npos) << b.err;
  EXPECT_EQ(read_file(f.path() / "out/summary.csv"), "mine\n");
  EXPECT_EQ(names_in(f.path() / "out"), std::set<std::string>{"summary.csv"});
  const Split again = run_split(f.path(), "batch co021.cmp --out-dir out --overwrite");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(csv_rows(read_file(f.path() / "out/summary.csv")).size(), 2u);
}

// Ctrl-C in the middle: the runs going on end cleanly, none is started
// after, and the folder holds only whole files and the summary.
TEST(Batch, InterruptedItLeavesOnlyWholeFiles) {
  Folder f;
  write_file(f.path() / "seed.rwl", measurement_file(300, 1000, 900, 7));
  std::string list;
  for (int k = 0; k < 400; ++k) {
    const std::string name = "s" + std::to_string(k) + ".rwl";
    fs::copy_file(f.path() / "seed.rwl", f.path() / name);
    list += name + "\n";
  }
  write_file(f.path() / ".list", list);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int in = ::open((f.path() / ".list").c_str(), O_RDONLY);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (::chdir(f.path().c_str()) != 0) ::_exit(126);
    ::execl(VELMAR_BINARY, VELMAR_BINARY, "batch", "-", "--out-dir", "out", "--jobs", "4", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  // Once some runs have finished, as a terminal sends Ctrl-C.
  for (int i = 0; i < 2000; ++i) {
    ::usleep(5000);
    std::error_code ec;
    if (fs::exists(f.path() / "out/s8.LOG.json", ec)) break;
  }
  ::kill(-pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);

  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 401u);
  const std::string whole = [&] {
    Folder one;
    one.copy_in(f.path() / "seed.rwl", "s0.rwl");
    fs::create_directory(one.path() / "out");
    run_split(one.path(), "select s0.rwl -o out/s0.cmp --log out/s0.LOG --quiet");
    return read_file(one.path() / "out/s0.cmp");
  }();
  int selected = 0, not_run = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string stem = fs::path(rows[i][0]).stem().string();
    const fs::path cmp = f.path() / "out" / (stem + ".cmp");
    if (rows[i][1] == "selected") {
      ++selected;
      EXPECT_TRUE(read_file(cmp) == whole) << stem;
    } else {
      EXPECT_EQ(rows[i][1], "not-run") << stem;
      ++not_run;
      EXPECT_FALSE(fs::exists(cmp)) << stem;
      if (fs::exists(f.path() / "out" / (stem + ".LOG"))) {
        EXPECT_EQ(last_line(read_file(f.path() / "out" / (stem + ".LOG"))),
                  ">> Run ended: signal SIGINT; no new file was written")
            << stem;
      }
    }
  }
  EXPECT_GE(selected, 8);
  EXPECT_GT(not_run, 0);
  // No run starts after the signal: the rows never started are the last
  // ones, and there are many.
  std::size_t first_unstarted = rows.size();
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i][2].empty() && first_unstarted == rows.size()) first_unstarted = i;
  EXPECT_LT(first_unstarted, rows.size() - 100);
  for (std::size_t i = first_unstarted; i < rows.size(); ++i) EXPECT_EQ(rows[i][2], "") << rows[i][0];
  for (const std::string& n : names_in(f.path() / "out")) EXPECT_NE(n[0], '.') << "a temporary left: " << n;
}

// SIGTERM to batch alone (not its process group) reaches the runs going on
// through batch, which ends them cleanly and exits with 143.
TEST(Batch, SigtermToBatchAloneStopsTheRunsGoingOn) {
  Folder f;
  // A file that never ends (read until a signal ends its run) is surely
  // going on when the signal comes; the other inputs are links to one file.
  fs::create_symlink("/proc/self/pagemap", f.path() / "endless.rwl");
  write_file(f.path() / "seed.rwl", measurement_file(600, 1000, 2000, 11));
  std::vector<std::string> args = {VELMAR_BINARY, "batch",    "--out-dir",   "out",        "--jobs",
                                   "4",           "--layout", "measurement", "endless.rwl"};
  for (int k = 0; k < 200; ++k) {
    const std::string name = "s" + std::to_string(k) + ".rwl";
    fs::create_hard_link(f.path() / "seed.rwl", f.path() / name);
    args.push_back(name);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a group of its own, to be killed whole if it hangs
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (::chdir(f.path().c_str()) != 0) ::_exit(126);
    ::execv(VELMAR_BINARY, argv.data());
    ::_exit(127);
  }
  for (int i = 0; i < 2000; ++i) {
    ::usleep(5000);
    std::error_code ec;
    if (fs::exists(f.path() / "out/s4.LOG.json", ec)) break;
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 2000 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(10000);
  }
  if (!ended) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the endless run was never stopped";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 202u);
  std::vector<std::string> stopped_row(20);
  stopped_row[0] = "endless.rwl";
  stopped_row[1] = "not-run";
  stopped_row[2] = "143";
  stopped_row[3] = "stopped by SIGTERM";
  EXPECT_EQ(rows[1], stopped_row);
  int stopped = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][2] != "143") continue;
    ++stopped;
    EXPECT_EQ(rows[i][1], "not-run");
    EXPECT_EQ(rows[i][3], "stopped by SIGTERM");
    EXPECT_FALSE(fs::exists(f.path() / "out" / (fs::path(rows[i][0]).stem().string() + ".cmp")));
  }
  EXPECT_GE(stopped, 1) << "a run going on was stopped";
  for (const std::string& n : names_in(f.path() / "out")) EXPECT_NE(n[0], '.') << "a temporary left: " << n;
}

// velmar as a child in a group of its own, in `dir`, its keyboard and
// screen on /dev/null; `in_child` runs just before the program does.
pid_t start_velmar(
    const fs::path& dir, std::vector<std::string> args, const std::function<void()>& in_child = [] {}) {
  args.insert(args.begin(), VELMAR_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int err_fd = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(err_fd, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    in_child();
    ::execv(VELMAR_BINARY, argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

// The exit status, or -1 (and the group killed) when it does not end in time.
int end_of(pid_t pid, int seconds = 30) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::usleep(10000);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

bool wait_for_file(const fs::path& p, int seconds = 20) {
  for (int i = 0; i < seconds * 200; ++i) {
    std::error_code ec;
    if (fs::exists(p, ec)) return true;
    ::usleep(5000);
  }
  return false;
}

// A process that is neither gone nor a zombie.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z' && text[paren + 2] != 'X';
}

// The runs a batch has going on, and the data file each one reads.
std::map<pid_t, std::string> runs_of(pid_t batch) {
  std::map<pid_t, std::string> runs;
  std::ifstream children("/proc/" + std::to_string(batch) + "/task/" + std::to_string(batch) + "/children");
  pid_t pid = 0;
  while (children >> pid) {
    std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    runs[pid] = cmdline;
  }
  return runs;
}

pid_t run_reading(pid_t batch, const std::string& file) {
  for (int i = 0; i < 2000; ++i) {
    for (const auto& [pid, cmdline] : runs_of(batch))
      if (cmdline.find(" -- " + file) != std::string::npos) return pid;
    ::usleep(5000);
  }
  return -1;
}

// A folder with an input that never ends (read until a signal ends its run)
// and small collections s0.rwl, s1.rwl, ...
Folder endless_and_small(int small) {
  Folder f;
  fs::create_symlink("/proc/self/pagemap", f.path() / "endless.rwl");
  for (int k = 0; k < small; ++k)
    write_file(f.path() / ("s" + std::to_string(k) + ".rwl"), measurement_file(60, 1500, 200, 30 + k));
  return f;
}

void expect_no_hidden_names(const fs::path& dir) {
  for (const std::string& n : names_in(dir)) EXPECT_NE(n[0], '.') << "left behind: " << n;
}

// Every signal that would end it ends the batch as SIGINT does: the runs
// going on end cleanly, the summary is written and true, 128 + N.
TEST(BatchSignals, EveryEndingSignalEndsItWithATrueSummary) {
  const std::pair<int, std::string> cases[] = {
      {SIGQUIT, "SIGQUIT"},
      {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},
      {SIGHUP, "SIGHUP"},
      {SIGRTMIN, "SIGRTMIN+0"},
      {SIGRTMAX, "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN)},
  };
  for (const auto& [sig, name] : cases) {
    Folder f = endless_and_small(2);
    const pid_t pid = start_velmar(f.path(), {"batch", "--out-dir", "out", "--jobs", "2", "--layout", "measurement",
                                              "endless.rwl", "s0.rwl", "s1.rwl"});
    ASSERT_TRUE(wait_for_file(f.path() / "out/s1.LOG.json")) << name;
    const pid_t endless = run_reading(pid, "endless.rwl");
    ::kill(pid, sig);
    EXPECT_EQ(end_of(pid), 128 + sig) << name;
    const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 4u) << name;
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 4),
              (std::vector<std::string>{"endless.rwl", "not-run", std::to_string(128 + sig), "stopped by " + name}));
    EXPECT_EQ(rows[2][1], "selected") << name;
    EXPECT_EQ(rows[3][1], "selected") << name;
    EXPECT_FALSE(alive(endless)) << name << ": its run goes on";
    expect_no_hidden_names(f.path() / "out");
  }
}

// Ignored when the batch starts (nohup), a signal stays ignored in every
// run, as in a run on its own.
TEST(BatchSignals, OneIgnoredAtStartStaysIgnoredInEveryRun) {
  const std::vector<std::string> commands[] = {
      {"batch", "--out-dir", "out", "--layout", "measurement", "endless.rwl", "s0.rwl"},
      {"select", "endless.rwl", "-o", "out.cmp", "--layout", "measurement", "--quiet"},
  };
  for (const std::vector<std::string>& command : commands) {
    Folder f = endless_and_small(1);
    const pid_t pid = start_velmar(f.path(), command, [] { ::signal(SIGHUP, SIG_IGN); });
    const bool batch = command[0] == "batch";
    pid_t endless = pid;
    if (batch) {
      ASSERT_TRUE(wait_for_file(f.path() / "out/s0.LOG.json"));
      endless = run_reading(pid, "endless.rwl");
    } else {
      ::usleep(300000);
    }
    ::kill(-pid, SIGHUP);  // to the whole group, as a hangup does
    ::usleep(300000);
    EXPECT_TRUE(alive(endless)) << command[0] << ": SIGHUP ended the run";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(end_of(pid), 143) << command[0];
    if (batch) {
      const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[1][3], "stopped by SIGTERM");
    }
  }
}

// Killed itself, the batch takes its runs with it; the next batch into the
// folder finds it free.
TEST(BatchSignals, KilledItTakesItsRunsWithIt) {
  Folder f = endless_and_small(1);
  const pid_t pid = start_velmar(f.path(), {"batch", "--out-dir", "out", "--layout", "measurement", "endless.rwl"});
  const pid_t endless = run_reading(pid, "endless.rwl");
  ASSERT_GT(endless, 0);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(end_of(pid), 128 + SIGKILL);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !alive(endless);
    if (!gone) ::usleep(10000);
  }
  EXPECT_TRUE(gone) << "its run goes on without it";
  if (!gone) ::kill(endless, SIGKILL);
  const Split next = run_split(f.path(), "batch s0.rwl --out-dir out");
  EXPECT_EQ(next.status, 0) << next.err;
  expect_no_hidden_names(f.path() / "out");
}

// One run killed outright: what it had begun to write goes, its row says
// how it ended, and the other runs are whole.
TEST(BatchSignals, ARunKilledLeavesNothingHalfMade) {
  Folder f = endless_and_small(2);
  const pid_t pid = start_velmar(f.path(), {"batch", "--out-dir", "out", "--jobs", "2", "s0.rwl", "s1.rwl"}, [] {
    ::setenv("VELMAR_TEST_PLACING_DELAY_MS", "1500", 1);  // each run waits while it places its new file
  });
  const pid_t run = run_reading(pid, "s0.rwl");
  ASSERT_GT(run, 0);
  bool placing = false;
  for (int i = 0; i < 2000 && !placing; ++i) {
    for (const std::string& n : names_in(f.path() / "out"))
      if (n.starts_with(".s0.cmp.")) placing = fs::exists(f.path() / "out/s0.LOG");
    if (!placing) ::usleep(5000);
  }
  ASSERT_TRUE(placing);
  ::kill(run, SIGKILL);
  EXPECT_EQ(end_of(pid), 1);
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 4),
            (std::vector<std::string>{"s0.rwl", "failed", "137", "the run was killed by SIGKILL"}));
  EXPECT_EQ(rows[2][1], "selected");
  for (const std::string& n : names_in(f.path() / "out")) EXPECT_FALSE(n.starts_with("s0.")) << n;
  expect_no_hidden_names(f.path() / "out");
}

// A second batch into a folder a live batch holds is refused at once, and
// the first one's summary stays true.
TEST(BatchFolder, OneBatchAtATime) {
  Folder f = endless_and_small(2);
  const pid_t first = start_velmar(
      f.path(), {"batch", "--out-dir", "out", "--jobs", "2", "--layout", "measurement", "endless.rwl", "s0.rwl"});
  ASSERT_TRUE(wait_for_file(f.path() / "out/s0.LOG.json"));
  const Split second = run_split(f.path(), "batch s1.rwl --out-dir out");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "velmar batch: another batch is writing into out; one batch at a time in a folder\n");
  EXPECT_FALSE(fs::exists(f.path() / "out/s1.LOG"));
  // Two parts of one split list may share the folder; a whole batch not.
  const Split part = run_split(f.path(), "batch s1.rwl --out-dir out --shard 1/2");
  EXPECT_EQ(part.status, 1) << "a part beside a whole batch";
  ::kill(first, SIGTERM);
  EXPECT_EQ(end_of(first), 143);
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][1], "selected");
  expect_no_hidden_names(f.path() / "out");
}

// An earlier batch's results are not taken for this one's: without
// --overwrite the batch does not start; with it each file's whole set of
// outputs is this run's or, when the run fails, gone.
TEST(BatchFolder, EarlierResultsNeverMakeAFalseSummary) {
  Folder f = endless_and_small(3);
  ASSERT_EQ(run_split(f.path(), "batch s0.rwl s1.rwl s2.rwl --out-dir out").status, 0);
  fs::remove(f.path() / "out/summary.csv");  // as a batch killed before it wrote it leaves the folder
  const std::set<std::string> before = names_in(f.path() / "out");
  const Split refused = run_split(f.path(), "batch s0.rwl s1.rwl s2.rwl --out-dir out");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "velmar batch: out/s0.LOG.json exists (and 2 more of an earlier batch); --overwrite "
            "replaces it\n");
  EXPECT_EQ(names_in(f.path() / "out"), before);

  // s0 changed since, s1 cannot be read any more.
  write_file(f.path() / "s0.rwl", measurement_file(60, 1600, 150, 99));
  write_file(f.path() / "s1.rwl", "no series here\r\n");
  const Split again = run_split(f.path(), "batch s0.rwl s1.rwl s2.rwl --out-dir out --overwrite");
  EXPECT_EQ(again.status, 1) << again.err;
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][1], "selected");
  EXPECT_EQ(rows[2][1], "failed");
  EXPECT_EQ(rows[3][1], "selected");
  Folder one;
  one.copy_in(f.path() / "s0.rwl");
  fs::create_directory(one.path() / "out");
  run_split(one.path(), "select s0.rwl -o out/s0.cmp --log out/s0.LOG --quiet");
  for (const std::string ext : {".cmp", ".LOG", ".LOG.depth.csv", ".LOG.series.csv", ".LOG.svg"})
    EXPECT_TRUE(read_file(f.path() / "out" / ("s0" + ext)) == read_file(one.path() / "out" / ("s0" + ext))) << ext;
  // s1's earlier results went with its earlier run; only the failed run's log is there.
  for (const std::string& n : names_in(f.path() / "out"))
    if (n.starts_with("s1.")) {
      EXPECT_EQ(n, "s1.LOG");
    }
}

// The folder is looked at before any run: made with its parents, refused
// at once with its reason when it cannot hold the outputs.
TEST(BatchFolder, IsCheckedBeforeTheFirstRun) {
  Folder f;
  f.copy_in(test_data("co021.cmp"));
  write_file(f.path() / "afile", "x");
  fs::create_symlink("nowhere", f.path() / "dangling");
  fs::create_directory(f.path() / "ro");
  fs::permissions(f.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes into a folder without write permission: a read-only file
  // system stands for it then.
  std::string unwritable = "ro";
  auto can_create_in = [&](const std::string& dir) {
    const fs::path probe = (dir.starts_with("/") ? fs::path(dir) : f.path() / dir) / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0666);
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
      fs::remove(probe);
    }
    return fd >= 0 ? 0 : error;
  };
  int ro_error = can_create_in(unwritable);
  if (ro_error == 0) {
    unwritable = "/sys/kernel";
    ro_error = can_create_in(unwritable);
  }
  struct Case {
    std::string dir;
    std::string err;
  };
  std::vector<Case> cases = {
      {"afile", "velmar batch: cannot use the folder afile: Not a directory\n"},
      {"afile/sub", "velmar batch: cannot use the folder afile/sub: Not a directory\n"},
      {"dangling",
       "velmar batch: cannot use the folder dangling: it is a link to nothing (No such file or directory)\n"},
  };
  if (ro_error != 0)
    cases.push_back(
        {unwritable, "velmar batch: cannot write in the folder " + unwritable + ": " + std::strerror(ro_error) + "\n"});
  for (const Case& c : cases) {
    const Split b = run_split(f.path(), "batch co021.cmp --out-dir " + c.dir);
    EXPECT_EQ(b.status, 1) << c.dir;
    EXPECT_EQ(b.err, c.err);
  }
  EXPECT_FALSE(fs::exists(f.path() / "dangling"));
  const Split made = run_split(f.path(), "batch co021.cmp --out-dir a/b/c");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(f.path() / "a/b/c/co021.cmp"));
  fs::permissions(f.path() / "ro", fs::perms::owner_all);
}

// A killed run's leftovers beside a fresh batch are swept before its runs
// begin; a live run's temporary is not touched.
TEST(BatchFolder, KilledRunsLeftoversAreSweptAtTheStart) {
  Folder f = endless_and_small(1);
  fs::create_directory(f.path() / "out");
  // A batch killed while it placed its summary left the summary's temporary.
  for (const char* n : {".s0.cmp.a1B2c3", "s0.cmp", ".zz.cmp.Q9w8E7", ".live.cmp.x1y2z3", ".summary.csv.Zz0Yy1"}) {
    write_file(f.path() / "out" / n, std::string(n) == "s0.cmp" ? "" : "partial");
    const timespec old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
    ::utimensat(AT_FDCWD, (f.path() / "out" / n).c_str(), old, 0);
  }
  const int held = ::open((f.path() / "out/.live.cmp.x1y2z3").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const Split b = run_split(f.path(), "batch s0.rwl --out-dir out");
  ::close(held);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_GT(read_file(f.path() / "out/s0.cmp").size(), 0u);
  std::set<std::string> hidden;
  for (const std::string& n : names_in(f.path() / "out"))
    if (n[0] == '.') hidden.insert(n);
  EXPECT_EQ(hidden, std::set<std::string>{".live.cmp.x1y2z3"});
}

// Limits on descriptors make runs wait their turn, not fail.
TEST(BatchLimits, FewDescriptorsMakeRunsWaitNotFail) {
  if (VELMAR_UNDER_SANITIZER) GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  Folder f = endless_and_small(20);
  std::vector<std::string> args = {"batch", "--out-dir", "out", "--jobs", "15"};
  for (int k = 0; k < 20; ++k) args.push_back("s" + std::to_string(k) + ".rwl");
  const pid_t pid = start_velmar(f.path(), args, [] {
    const rlimit few{16, 16};
    ::setrlimit(RLIMIT_NOFILE, &few);
  });
  EXPECT_EQ(end_of(pid, 60), 0) << read_file(f.path() / ".err");
  const auto rows = csv_rows(read_file(f.path() / "out/summary.csv"));
  ASSERT_EQ(rows.size(), 21u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], "selected") << rows[i][0] << ": " << rows[i][3];
}

// --jobs 1: never two runs at once, however long each takes.
TEST(BatchLimits, OneJobIsOneRunAtATime) {
  Folder f = endless_and_small(3);
  const pid_t pid = start_velmar(f.path(), {"batch", "--out-dir", "out", "--jobs", "1", "s0.rwl", "s1.rwl", "s2.rwl"},
                                 [] { ::setenv("VELMAR_TEST_PLACING_DELAY_MS", "200", 1); });
  std::size_t most = 0;
  int status = 0;
  for (int i = 0; i < 3000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    most = std::max(most, runs_of(pid).size());
    ::usleep(2000);
  }
  EXPECT_EQ(most, 1u);
  EXPECT_EQ(csv_rows(read_file(f.path() / "out/summary.csv")).size(), 4u);
}

TEST(BatchLimits, JobsStayWithinTheDescriptorsLeft) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const rlimit few{20, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  const int jobs = commands::jobs_within_limits(200);
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_GE(jobs, 1);
  EXPECT_LT(jobs, 20);
  EXPECT_EQ(commands::jobs_within_limits(3), 3);
}

// Under umask 077 every output of the batch, the summary too, is the
// user's alone.
TEST(BatchFolder, EveryOutputFollowsTheUmask) {
  Folder f = endless_and_small(1);
  const pid_t pid = start_velmar(f.path(), {"batch", "--out-dir", "out", "s0.rwl"}, [] { ::umask(077); });
  EXPECT_EQ(end_of(pid), 0);
  const std::set<std::string> names = names_in(f.path() / "out");
  EXPECT_TRUE(names.count("summary.csv"));
  for (const std::string& n : names) {
    struct stat st {};
    ASSERT_EQ(::stat((f.path() / "out" / n).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
  }
}

// The parts of a split list, merged, are one batch of the whole list: the
// same rows in the same order, the same outputs.
TEST(BatchShards, PartsMergedAreOneBatchOfTheList) {
  Folder f;
  std::vector<std::string> files;
  for (int k = 0; k < 6; ++k) {
    files.push_back("g" + std::to_string(k) + ".rwl");
    write_file(f.path() / files.back(), measurement_file(12 + 3 * k, 1500, 200, 50 + k));
  }
  fs::create_directory(f.path() / "again");
  f.copy_in(f.path() / "g1.rwl", "again/g1.rwl");
  files.push_back("again/g1.rwl");  // position 7: its stem is taken by position 2, in another part
  std::string list;
  for (const std::string& n : files) list += n + "\n";
  for (int k = 1; k <= 3; ++k) run_split(f.path(), "batch - --out-dir parts --shard " + std::to_string(k) + "/3", list);
  const auto part2 = csv_rows(read_file(f.path() / "parts/summary.2-of-3.csv"));
  ASSERT_EQ(part2.size(), 3u);
  EXPECT_EQ(part2[0][0], "position");
  EXPECT_EQ(part2[1][0], "2");
  EXPECT_EQ(part2[2][0], "5");
  const auto part1 = csv_rows(read_file(f.path() / "parts/summary.1-of-3.csv"));
  ASSERT_EQ(part1.size(), 4u);
  EXPECT_EQ(part1[3][4], "the output name g1 is taken by an earlier input, g1.rwl");

  fs::rename(f.path() / "parts/summary.2-of-3.csv", f.path() / "part2");
  Split merged = run_split(f.path(), "batch --merge parts");
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err,
            "velmar batch: parts/summary.csv not written: parts missing (of 3): 2; the whole list "
            "would be untold\n");
  const std::string whole_part2 = read_file(f.path() / "part2");
  write_file(f.path() / "parts/summary.2-of-3.csv",
             whole_part2.substr(0, whole_part2.rfind('\n', whole_part2.size() - 2) + 1));
  merged = run_split(f.path(), "batch --merge parts");
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err,
            "velmar batch: parts/summary.csv not written: positions missing: 5; the whole list would be "
            "untold\n");
  EXPECT_FALSE(fs::exists(f.path() / "parts/summary.csv"));
  fs::rename(f.path() / "part2", f.path() / "parts/summary.2-of-3.csv");
  merged = run_split(f.path(), "batch --merge parts");
  EXPECT_EQ(merged.status, 0) << merged.err;

  Folder one;
  for (const std::string& n : files) {
    fs::create_directories((one.path() / n).parent_path());
    fs::copy_file(f.path() / n, one.path() / n);
  }
  run_split(one.path(), "batch - --out-dir parts", list);
  EXPECT_EQ(read_file(f.path() / "parts/summary.csv"), read_file(one.path() / "parts/summary.csv"));
  std::set<std::string> outputs = names_in(one.path() / "parts");
  for (const char* n : {"summary.1-of-3.csv", "summary.2-of-3.csv", "summary.3-of-3.csv"}) outputs.insert(n);
  EXPECT_EQ(names_in(f.path() / "parts"), outputs);
  for (const std::string& n : names_in(one.path() / "parts")) {
    if (n.ends_with(".json")) continue;  // their start times differ
    EXPECT_TRUE(read_file(f.path() / "parts" / n) == read_file(one.path() / "parts" / n)) << n;
  }
}

TEST(BatchStem, IsTheNameWithoutFolderAndExtension) {
  EXPECT_EQ(commands::output_stem("a/b/ca533.rwl"), "ca533");
  EXPECT_EQ(commands::output_stem("site.v2.rwl"), "site.v2");
  EXPECT_EQ(commands::output_stem("noext"), "noext");
  // Outputs are never hidden: the points a name begins with go.
  EXPECT_EQ(commands::output_stem(".hidden"), "hidden");
  EXPECT_EQ(commands::output_stem("in/.rwl"), "rwl");
  EXPECT_EQ(commands::output_stem("..rwl"), "rwl");
  EXPECT_EQ(commands::output_stem(".site.v2.rwl"), "site.v2");
  EXPECT_EQ(commands::output_stem("..."), "");
  EXPECT_EQ(commands::output_stem(".."), "");
  EXPECT_EQ(commands::output_stem("dir/"), "");
}

}  // namespace
}  // namespace velmar::e2e
