// velmar batch: each file's run is the select run of that file, its row in
// summary.csv agrees with that run, and no run touches another.
#include <gtest/gtest.h>

#include <random>

#include "commands/batch.hpp"
#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// A collection in the measurement layout: n series of random spans within
// the years from `first`, values in hundredths, 999 end markers.
std::string measurement_file(int n, int first, int years, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  char buf[16];
  for (int k = 1; k <= n; ++k) {
    const int length = 30 + static_cast<int>(rng() % static_cast<unsigned>(years - 30));
    const int start = first + static_cast<int>(rng() % static_cast<unsigned>(years - length + 1));
    std::snprintf(buf, sizeof buf, "G%05d  ", k);
    const std::string id(buf, 8);
    std::string line;
    for (int y = start; y <= start + length; ++y) {
      if (line.empty()) {
        std::snprintf(buf, sizeof buf, "%4d", y);
        line = id + buf;
      }
      std::snprintf(buf, sizeof buf, "%6d", y == start + length ? 999 : 5 + static_cast<int>(rng() % 395u));
      line += buf;
      if ((y + 1) % 10 == 0 || y == start + length) {
        out += line + "\r\n";
        line.clear();
      }
    }
  }
  return out;
}

struct Split {
  int status = -1;
  std::string out, err;
};

Split run_in(const fs::path& dir, const std::string& args, const std::string& input = "") {
  write_file(dir / ".in", input);
  const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' timeout 120 '" VELMAR_BINARY "' " +
                          args + " < .in > .out 2> .err";
  const int rc = std::system(cmd.c_str());
  Split s;
  s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  s.out = read_file(dir / ".out");
  s.err = read_file(dir / ".err");
  for (const char* n : {".in", ".out", ".err"}) fs::remove(dir / n);
  return s;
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
  const Split b = run_in(f.path(), "batch - --out-dir out --jobs 3" + options, list);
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
    const Split s = run_in(one.path(), "select " + files[i] + " -o out/" + stem + ".cmp --log out/" + stem + ".LOG" +
                                           options + " --quiet");
    EXPECT_EQ(row[2], std::to_string(s.status)) << files[i];
    for (const std::string ext : {".cmp", ".LOG", ".LOG.depth.csv", ".LOG.series.csv", ".LOG.svg"}) {
      EXPECT_EQ(fs::exists(f.path() / "out" / (stem + ext)), fs::exists(one.path() / "out" / (stem + ext)))
          << files[i] << ext;
      EXPECT_TRUE(read_file(f.path() / "out" / (stem + ext)) == read_file(one.path() / "out" / (stem + ext)))
          << files[i] << ext;
    }
    commands::BatchRow want;
    commands::take_record(read_file(one.path() / "out" / (stem + ".LOG.json")), want);
    const std::vector<std::string> figures = {want.layout,      want.series,   want.rings,          want.first,
                                              want.last,        want.selected, want.selected_rings, want.below_before,
                                              want.below_after, want.warnings};
    EXPECT_EQ(row[1], want.status) << files[i];
    EXPECT_EQ(std::vector<std::string>(row.begin() + 4, row.begin() + 14), figures) << files[i];
    EXPECT_FALSE(want.series.empty()) << files[i];
  }
}

// With the tree options each run counts trees, and summary.csv gains the
// reliable period and the lowest SSS of each run's record.
TEST(Batch, TreeOptionsReachEveryRunAndTheSummary) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("wa082.rwl"));
  const Split b = run_in(f.path(), "batch ca533.rwl wa082.rwl --out-dir out --ids 3,2,1 --target 8 --reliable 0.9");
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
    commands::BatchRow want;
    commands::take_record(record, want);
    ASSERT_EQ(rows[i].size(), 23u);
    EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 20, rows[i].end()),
              (std::vector<std::string>{want.reliable_from_collection, want.reliable_from_selection, want.sss_min}))
        << stem;
    EXPECT_FALSE(want.sss_min.empty()) << stem;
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
  const Split b = run_in(f.path(),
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
  run_in(one.path(), "select ca533.rwl -o out/ca533.cmp --log out/ca533.LOG --quiet");
  EXPECT_TRUE(read_file(f.path() / "out/ca533.cmp") == read_file(one.path() / "out/ca533.cmp"));
}

// A run that selects nothing is a failure with its reason, never an empty
// new file called selected.
TEST(Batch, ARunThatSelectsNothingFails) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const Split b = run_in(f.path(), "batch ca533.rwl --out-dir out --exclude-length 1344");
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
  const Split b = run_in(f.path(), "batch " + stem + ".cmp --out-dir out");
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
  const Split b = run_in(f.path(), "batch co021.cmp --out-dir out");
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.err.find("out/summary.csv exists"), std::string::npos) << b.err;
  EXPECT_EQ(read_file(f.path() / "out/summary.csv"), "mine\n");
  EXPECT_EQ(names_in(f.path() / "out"), std::set<std::string>{"summary.csv"});
  const Split again = run_in(f.path(), "batch co021.cmp --out-dir out --overwrite");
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
    run_in(one.path(), "select s0.rwl -o out/s0.cmp --log out/s0.LOG --quiet");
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
