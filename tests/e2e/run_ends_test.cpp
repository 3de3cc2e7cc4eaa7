// Every end of a run leaves whole files and the terminal as it was: the new
// file takes its name only when the run succeeds, the log says how the run
// ended, and the screen is given back in the terminal's own colours. Real
// faults: signals to the running program, a file-size limit, FIFOs, names
// that lead to the run's own inputs, and two runs on one name.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <map>
#include <thread>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// Colours on, restore colour 0;37;40.
const std::string kColoursOn = "P074134070\r\n";
const std::string kTerminalBack = "\x1b[0;37;40m\x1b[0m";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string through_files(const std::string& data, const std::string& new_name, const std::string& report = "") {
  return "\n" + data + "\n\n" + report + "\n" + new_name + "\n";
}

// Collections from bench/make_capacity.py, written once per process and
// removed when it ends.
const fs::path& collections() {
  static const Folder dir;
  static const bool made = [] {
    const std::string script = (fs::path(VELMAR_SOURCE_DIR) / "bench/make_capacity.py").string();
    for (const std::string opts : {"--long --name long", "--series 2 --years 4097 --name len4097"}) {
      const std::string cmd = "python3 '" + script + "' " + opts + " '" + dir.path().string() + "' >/dev/null";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error(cmd);
    }
    return true;
  }();
  (void)made;
  return dir.path();
}

// The long capacity collection with a target of 400: the copy pass writes
// about 6.7 MB to the new file.
const std::string kLongRun = through_files("long.rwl", "sel.cmp") + "T\n400\n\n\n\n";

std::string log_line(const std::string& reason) { return ">> Run ended: " + reason + "; no new file was written"; }

// ---- How each end closes the log and gives the terminal back -------------

struct EndCase {
  const char* name;
  std::string replies;
  int status;
  std::string last_log_line;  // empty: a normal end, the log ends as before
  std::string screen_end;     // what the screen shows last, before the colours
  bool new_file_remains = false;
};

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, LogSaysHowAndTheTerminalGetsItsColoursBack) {
  const EndCase& c = GetParam();
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(collections() / "len4097.rwl");
  write_file(f.path() / "ORV.INI", kColoursOn);
  Outcome r = f.run(c.replies);
  EXPECT_EQ(r.status, c.status) << r.screen;
  EXPECT_TRUE(ends_with(r.screen, c.screen_end + kTerminalBack)) << r.screen.substr(r.screen.size() - 200);
  const std::string log = r.file("sel.LOG");
  if (c.last_log_line.empty()) {
    EXPECT_EQ(log.find(">> Run ended"), std::string::npos);
  } else {
    EXPECT_EQ(last_line(log), c.last_log_line);
  }
  EXPECT_EQ(r.exists("sel.cmp"), c.new_file_remains);
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnd, Ends,
    ::testing::Values(EndCase{"Normal", through_files("ca533.rwl", "sel.cmp") + "\n\n\n", 0, "",
                              "See LOG file for info on run\r\n", true},
                      EndCase{"AllSeries", through_files("ca533.rwl", "sel.cmp") + "T\n500\n\n\n\n", 0, "",
                              "See LOG file for info\r\n"},
                      EndCase{"Slash", through_files("ca533.rwl", "sel.cmp") + "/\n", 0, log_line("the user ended it"),
                              " \r\n"},
                      EndCase{"EndOfInput", through_files("ca533.rwl", "sel.cmp") + "\n", 1, log_line("end of input"),
                              " >> End of input at the keyboard\r\n"},
                      EndCase{"StopMessage", through_files("len4097.rwl", "sel.cmp"), 0,
                              log_line("Series C0001 has more than 4096 values, the capacity of the program; "
                                       "velmar select takes the file whole"),
                              " >> Series C0001 has more than 4096 values, the capacity of the program; velmar "
                              "select takes the file whole\r\n"},
                      // Before the log: nothing is added to a log never opened.
                      EndCase{"SlashBeforeTheLog", "\n/\n", 0, "", " \r\n"}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

// Colours turned off at the colour dialogue ("~", then X) after the screen
// has had them (from ORV.INI, or the dialogue's own prompt): the end still
// gives the terminal its own colours back.
TEST(ColoursTurnedOff, TheEndStillResetsTheTerminal) {
  for (const std::string& ini : {kColoursOn, std::string("P") + std::string(9, '\0') + "\r\n"}) {
    SCOPED_TRACE(ini[1] == '\0' ? "colours off from the start" : "colours on from the start");
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    write_file(f.path() / "ORV.INI", ini);
    Outcome r = f.run(through_files("ca533.rwl", "sel.cmp") + "~\nX\n/\n");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Screen color code"), std::string::npos);
    EXPECT_TRUE(ends_with(r.screen, "\x1b[0m")) << r.screen.substr(r.screen.size() - 100);
  }
}

// ---- Signals ------------------------------------------------------------

enum class Moment { AtAPrompt, InTheCopyPass };

struct SignalCase {
  const char* name;
  int signal;
  Moment moment;
  bool replace;  // sel.cmp exists and the user agreed to replace it
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

// The temporary of the new file, once the copy pass has written to it.
bool copy_pass_writing(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    std::error_code ec;
    if (n.rfind(".sel.cmp.", 0) == 0 && fs::file_size(e.path(), ec) > 0 && !ec) return true;
  }
  return false;
}

TEST_P(Signals, EndTheRunCleanly) {
  const SignalCase& c = GetParam();
  Folder f;
  f.copy_in(collections() / "long.rwl");
  write_file(f.path() / "ORV.INI", kColoursOn);
  const std::string precious = "precious\r\n";
  if (c.replace) write_file(f.path() / "sel.cmp", precious);
  const std::string overwrite = c.replace ? "\n" : "";

  Child run(f.path());
  if (c.moment == Moment::AtAPrompt) {
    run.type(through_files("long.rwl", "sel.cmp") + overwrite);
    ASSERT_TRUE(run.wait_for("Option or <CR> to proceed =>")) << run.screen();
  } else {
    run.type(through_files("long.rwl", "sel.cmp") + overwrite + "T\n400\n\n\n\n");
    ASSERT_TRUE(run.wait_for("None excluded automatically =>")) << run.screen();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!copy_pass_writing(f.path()) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  }
  run.signal(c.signal);
  const int status = run.finish();

  EXPECT_EQ(status, 128 + c.signal) << run.screen();
  std::set<std::string> left = {"long.rwl", "ORV.INI", "sel.LOG"};
  if (c.replace) left.insert("sel.cmp");
  EXPECT_EQ(names_in(f.path()), left);
  if (c.replace) {
    EXPECT_EQ(read_file(f.path() / "sel.cmp"), precious);
  }
  const std::string log = read_file(f.path() / "sel.LOG");
  EXPECT_EQ(last_line(log), log_line(std::string("signal SIG") + sigabbrev_np(c.signal)));
  if (c.moment == Moment::InTheCopyPass) {
    EXPECT_NE(log.find(" Seq  Ident    Start / End Years  Status\r\n"), std::string::npos) << "the copy pass had begun";
    EXPECT_EQ(log.find("Percent of series retained"), std::string::npos) << "the copy pass had not ended";
  }
  EXPECT_TRUE(ends_with(run.screen(), kTerminalBack)) << run.screen().substr(run.screen().size() - 100);
}

INSTANTIATE_TEST_SUITE_P(AtEachMoment, Signals,
                         ::testing::Values(SignalCase{"IntAtAPrompt", SIGINT, Moment::AtAPrompt, false},
                                           SignalCase{"TermAtAPrompt", SIGTERM, Moment::AtAPrompt, false},
                                           SignalCase{"HupAtAPromptReplacing", SIGHUP, Moment::AtAPrompt, true},
                                           SignalCase{"IntInTheCopyPass", SIGINT, Moment::InTheCopyPass, false},
                                           SignalCase{"TermInTheCopyPassReplacing", SIGTERM, Moment::InTheCopyPass,
                                                      true},
                                           SignalCase{"HupInTheCopyPass", SIGHUP, Moment::InTheCopyPass, false},
                                           SignalCase{"QuitAtAPrompt", SIGQUIT, Moment::AtAPrompt, false},
                                           SignalCase{"Usr1AtAPrompt", SIGUSR1, Moment::AtAPrompt, false},
                                           SignalCase{"Usr2AtAPromptReplacing", SIGUSR2, Moment::AtAPrompt, true},
                                           SignalCase{"AlrmAtAPrompt", SIGALRM, Moment::AtAPrompt, false},
                                           SignalCase{"XcpuAtAPrompt", SIGXCPU, Moment::AtAPrompt, false},
                                           SignalCase{"VtalrmInTheCopyPass", SIGVTALRM, Moment::InTheCopyPass, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// A signal once the new file is being given its name: the log already says
// the run succeeded, so the run finishes as though none had come.
struct PlacingCase {
  const char* name;
  int signal;
};

class SignalWhilePlacing : public ::testing::TestWithParam<PlacingCase> {};

// True while some process holds the folder's lock, as a run does while it
// gives the new file its name.
bool folder_locked(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (fd >= 0) ::close(fd);
  return locked;
}

TEST_P(SignalWhilePlacing, LetsTheRunFinish) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Child::Options slow;
  slow.environment = {{"VELMAR_TEST_PLACING_DELAY_MS", "1000"}};
  Child run(f.path(), slow);
  run.type(through_files("ca533.rwl", "ca533sel.cmp") + "\n\n\n");
  ASSERT_TRUE(run.wait_for("None excluded automatically =>")) << run.screen();
  // After the last prompt the run takes the folder's lock only to place the file.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool placing = false;
  while (!(placing = folder_locked(f.path())) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  ASSERT_TRUE(placing) << "the run never came to place its new file";
  run.signal(GetParam().signal);

  EXPECT_EQ(run.finish(), 0) << run.screen();
  EXPECT_EQ(read_file(f.path() / "ca533sel.cmp"), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  const std::string log = read_file(f.path() / "ca533sel.LOG");
  EXPECT_EQ(log.find(">> Run ended"), std::string::npos);
  EXPECT_EQ(log, read_file(e2e_path("expected/ca533sel/ca533sel.LOG")));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhilePlacing,
                         ::testing::Values(PlacingCase{"Term", SIGTERM}, PlacingCase{"Int", SIGINT}),
                         [](const ::testing::TestParamInfo<PlacingCase>& p) { return std::string(p.param.name); });

// The screen read through a pipe whose reader goes away (`velmar | head`,
// a pager quit early): the run ends as at a signal, leaving nothing behind.
TEST(ScreenGone, EndsTheRunCleanly) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Child run(f.path());
  run.type(through_files("ca533.rwl", "sel.cmp"));
  ASSERT_TRUE(run.wait_for("Option or <CR> to proceed =>")) << run.screen();
  run.close_screen();
  run.type("\n");
  EXPECT_EQ(run.finish(), 128 + SIGPIPE);
  EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"ca533.rwl", "ORV.INI", "sel.LOG"}));
  EXPECT_EQ(last_line(read_file(f.path() / "sel.LOG")), log_line("signal SIGPIPE"));
}

// The run waits on a screen nobody reads (a pager that does not read, a
// stopped terminal): a signal still ends it cleanly, and at once.
TEST(ScreenNotRead, SignalStillEndsTheRun) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Child run(f.path());
  run.type(through_files("ca533.rwl", "sel.cmp"));
  ASSERT_TRUE(run.wait_for("Option or <CR> to proceed =>")) << run.screen();
  std::string many;
  for (int i = 0; i < 300; ++i) many += "?\n";  // the general information, again and again
  run.type(many);
  // Full: what waits in the pipe no longer grows.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t before = 0;
  while ((run.unread_screen() < 32768 || run.unread_screen() != before) && std::chrono::steady_clock::now() < end) {
    before = run.unread_screen();
    ::usleep(300000);
  }
  ASSERT_GE(run.unread_screen(), 32768u) << "the screen pipe never filled";
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_unread(10), 128 + SIGTERM);
  EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"ca533.rwl", "ORV.INI", "sel.LOG"}));
  EXPECT_EQ(last_line(read_file(f.path() / "sel.LOG")), log_line("signal SIGTERM"));
}

// A data file that never ends within a run's time (here a sparse file of a
// tebibyte of NULs: one line without end) is read block by block, and
// Ctrl-C stops the reading.
TEST(EndlessDataFile, GivesWayToASignal) {
  Folder f;
  { std::ofstream make(f.path() / "endless.rwl"); }
  fs::resize_file(f.path() / "endless.rwl", std::uintmax_t{1} << 40);
  Child run(f.path());
  run.type("\nendless.rwl\n");
  ASSERT_TRUE(run.wait_for("Name of EXISTING INPUT file =>")) << run.screen();
  ::usleep(500000);  // the reading has begun
  run.signal(SIGINT);
  EXPECT_EQ(run.finish(10), 128 + SIGINT) << run.screen();
  EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"endless.rwl", "ORV.INI"}));
}

// True when a process below `pid` runs `program`.
bool runs_a_program_named(pid_t pid, const std::string& program) {
  std::istringstream children(read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; children >> child;) {
    const std::string cmdline = read_file("/proc/" + std::to_string(child) + "/cmdline");
    if (cmdline.rfind(program + '\0', 0) == 0 || runs_a_program_named(child, program)) return true;
  }
  return false;
}

// Ctrl-C (and Ctrl-\) at the terminal reach the whole process group: while
// a command from the pause runs, they end the command and the program asks
// its question again.
TEST(CommandPause, InterruptAndQuitReachOnlyTheCommand) {
  Folder f;
  Child run(f.path());
  ASSERT_TRUE(run.wait_for("I for more info =>"));
  for (int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    run.type("`\nsleep 30\n");
    ASSERT_TRUE(run.wait_for("or a DOS command."));
    // Ctrl-C comes once the command itself runs (a shell still starting up
    // may catch it and go on).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!runs_a_program_named(run.pid(), "sleep") && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    ASSERT_TRUE(runs_a_program_named(run.pid(), "sleep")) << "the command never started";
    run.signal_group(sig);
    ASSERT_TRUE(run.wait_for("I for more info =>", 10)) << run.screen();
  }
  run.type("/\n");
  EXPECT_EQ(run.finish(), 0) << run.screen();
}

// ---- A full disk: a file-size limit makes the writes fail ----------------

struct LimitCase {
  const char* name;
  rlim_t limit;
  bool ignore_sigxfsz;  // in the child; the program ignores it itself too
  const char* failing;
};

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeLimit, FirstFailedWriteStopsTheRunAndLeavesNothingPartial) {
  const LimitCase& c = GetParam();
  Folder f;
  f.copy_in(collections() / "long.rwl");
  Child run(f.path(), Child::Options{c.limit, c.ignore_sigxfsz, {}});
  run.type(kLongRun);
  run.close_keyboard();
  const int status = run.finish();
  const std::string failure = std::string("The file ") + c.failing + " could not be written completely: File too large";
  const std::string message = " >> " + failure + "\r\n";
  EXPECT_EQ(status, 1) << run.screen();
  EXPECT_TRUE(ends_with(run.screen(), message)) << run.screen().substr(run.screen().size() - 300);
  EXPECT_EQ(run.screen().find("Percent of series retained"), std::string::npos) << "no statistics of a partial file";
  EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"long.rwl", "ORV.INI", "sel.LOG"}));
  if (std::string(c.failing) == "sel.cmp") {
    EXPECT_EQ(last_line(read_file(f.path() / "sel.LOG")), log_line(failure));
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, SizeLimit,
                         ::testing::Values(LimitCase{"NewFile", 1 << 20, true, "sel.cmp"},
                                           LimitCase{"NewFileSigxfszDefault", 1 << 20, false, "sel.cmp"},
                                           LimitCase{"Log", 2000, true, "sel.LOG"}),
                         [](const ::testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

// The log's last block fails after the new file is whole but before it is
// given its name: the run fails, and no new file stands, visible or hidden.
// A target of 2 keeps the new file smaller than the log.
const std::string kSmallSelection = through_files("ca533.rwl", "sel.cmp") + "T\n2\n\n\n\n";

TEST(SizeLimitAtTheEnd, LogsLastBlockFailingLeavesNoNewFile) {
  std::uintmax_t log_size = 0, new_size = 0;
  {
    Folder whole;
    whole.copy_in(test_data("ca533.rwl"));
    Child run(whole.path());
    run.type(kSmallSelection);
    run.close_keyboard();
    ASSERT_EQ(run.finish(), 0) << run.screen();
    log_size = fs::file_size(whole.path() / "sel.LOG");
    new_size = fs::file_size(whole.path() / "sel.cmp");
  }
  ASSERT_LT(new_size + 100, log_size) << "the log must be the larger file for the limit to reach it last";
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Child run(f.path(), Child::Options{static_cast<rlim_t>(log_size - 1), true, {}});
  run.type(kSmallSelection);
  run.close_keyboard();
  EXPECT_EQ(run.finish(), 1) << run.screen();
  EXPECT_TRUE(ends_with(run.screen(), " >> The file sel.LOG could not be written completely: File too large\r\n"))
      << run.screen().substr(run.screen().size() - 300);
  EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"ca533.rwl", "ORV.INI", "sel.LOG"}));
}

// ---- The new file is never one of the run's inputs -----------------------

struct SameFileCase {
  const char* name;
  const char* data;      // as typed for the data file
  const char* report;    // as typed for the report, "" for none
  const char* new_name;  // as typed for the new file: the same file as an input
};

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFile, IsRefusedAndTheNameAskedAgain) {
  const SameFileCase& c = GetParam();
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_report.txt"));
  fs::create_symlink("ca533.rwl", f.path() / "link.rwl");
  fs::create_hard_link(f.path() / "ca533.rwl", f.path() / "hard.rwl");
  const std::string data_before = read_file(f.path() / "ca533.rwl");
  const std::string report_before = read_file(f.path() / "ca533_report.txt");

  Outcome r = f.run(through_files(c.data, c.new_name, c.report) + "sel.cmp\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(std::string(" >> ") + c.new_name +
                          " is an input file of this run; give another name for the new file\r\n\r\n"
                          "Selected series\r\n ... Name  of  NEW  OUTPUT  file => "),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("Overwrite existing file?"), std::string::npos);
  EXPECT_EQ(r.file("ca533.rwl"), data_before);
  EXPECT_EQ(r.file("ca533_report.txt"), report_before);
  EXPECT_NE(r.file("sel.cmp").find("=N"), std::string::npos);
  EXPECT_NE(r.screen.find("See LOG file for info on run"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SameFile,
                         ::testing::Values(SameFileCase{"Plain", "ca533.rwl", "", "ca533.rwl"},
                                           SameFileCase{"DotSlash", "ca533.rwl", "", "./ca533.rwl"},
                                           SameFileCase{"SymbolicLink", "ca533.rwl", "", "link.rwl"},
                                           SameFileCase{"HardLink", "ca533.rwl", "", "hard.rwl"},
                                           SameFileCase{"DataOpenedThroughTheLink", "link.rwl", "", "ca533.rwl"},
                                           SameFileCase{"Report", "ca533.rwl", "ca533_report.txt", "ca533_report.txt"}),
                         [](const ::testing::TestParamInfo<SameFileCase>& p) { return std::string(p.param.name); });

// The data file named as the colour file ($HOME/ORV.INI, here also the
// current folder's): changing colours during the run leaves it whole.
TEST(ColourFileAsDataFile, IsNeverWrittenOver) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"), "ORV.INI");
  const std::string data = read_file(f.path() / "ORV.INI");
  Outcome r = f.run("\nORV.INI\n\n\nsel.cmp\n~\nS\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("Screen color code"), std::string::npos);
  EXPECT_EQ(r.file("ORV.INI"), data);
  EXPECT_EQ(r.file("sel.cmp"), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
}

// ---- FIFOs are not files: refused at once, never waited on ----------------

struct FifoCase {
  const char* name;
  const char* fifo;
  std::string replies;
  int status;
  std::string shown;  // on the screen
};

class Fifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(Fifo, IsRefusedWithoutWaiting) {
  const FifoCase& c = GetParam();
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  ASSERT_EQ(::mkfifo((f.path() / c.fifo).c_str(), 0600), 0);
  Outcome r = f.run(c.replies, "", 10);
  EXPECT_EQ(r.status, c.status) << r.screen;
  EXPECT_NE(r.screen.find(c.shown), std::string::npos) << r.screen;
  EXPECT_TRUE(fs::is_fifo(f.path() / c.fifo));
}

INSTANTIATE_TEST_SUITE_P(Roles, Fifo,
                         ::testing::Values(FifoCase{"DataFile", "pipe.rwl", "\npipe.rwl\n\n", 1,
                                                    "Cannot open file pipe.rwl" + std::string(32, ' ') +
                                                        "\r\n>> pipe.rwl: Not a plain file"
                                                        "\r\nPause - Please enter a blank line"},
                                           FifoCase{"Report", "pipe.txt", "\nca533.rwl\n\npipe.txt\n\n", 1,
                                                    "Cannot open file pipe.txt" + std::string(32, ' ') +
                                                        "\r\n>> pipe.txt: Not a plain file"
                                                        "\r\nPause - Please enter a blank line"},
                                           // As the colour file it counts as absent: colours off.
                                           FifoCase{"ColourFile", "ORV.INI",
                                                    through_files("ca533.rwl", "sel.cmp") + "\n\n\n", 0,
                                                    "See LOG file for info on run\r\n"}),
                         [](const ::testing::TestParamInfo<FifoCase>& p) { return std::string(p.param.name); });

// ---- One name, two runs ---------------------------------------------------

// The README's piped example run twice in one folder: the second run meets
// the first result at the overwrite question, takes the next reply as yes,
// and runs out of replies before it ends: the first result stays whole.
TEST(OneName, ReadmeExampleTwiceKeepsTheFirstResultWhole) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const std::string replies = "\nca533.rwl\n\n\nca533sel.cmp\n\n\n\n";
  Outcome first = f.run(replies);
  ASSERT_EQ(first.status, 0) << first.screen;
  const std::string result = first.file("ca533sel.cmp");
  EXPECT_EQ(result, read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));

  Outcome second = f.run(replies);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.screen.find("Overwrite existing file?  <Y>/N =>"), std::string::npos);
  EXPECT_EQ(second.file("ca533sel.cmp"), result);
  EXPECT_EQ(last_line(second.file("ca533sel.LOH")), log_line("end of input"));
  EXPECT_EQ(second.names(),
            (std::set<std::string>{"ca533.rwl", "ORV.INI", "ca533sel.cmp", "ca533sel.LOG", "ca533sel.LOG.depth.csv",
                                   "ca533sel.LOG.json", "ca533sel.LOG.series.csv", "ca533sel.LOG.series.svg",
                                   "ca533sel.LOG.svg", "ca533sel.LOH"}));
}

// The first run waits at the menu while a second one, given the same name
// and told to overwrite it, finishes: a live run's placeholder is never
// replaced, so the second run's whole result takes the next free name and
// its log says so; the first run then takes the name it holds.
TEST(OneName, TwoRunsNeverMix) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const std::string expected = read_file(e2e_path("expected/ca533sel/ca533sel.cmp"));

  Child first(f.path());
  first.type(through_files("ca533.rwl", "sel.cmp"));
  ASSERT_TRUE(first.wait_for("Option or <CR> to proceed =>")) << first.screen();

  Child second(f.path());
  second.type(through_files("ca533.rwl", "sel.cmp") + "\n\n\n\n");  // yes to overwrite, then defaults
  EXPECT_EQ(second.finish(), 0) << second.screen();
  EXPECT_NE(second.screen().find("Cannot open new file sel.cmp"), std::string::npos);
  const std::string note = ">> sel.cmp was taken by another file during the run; the new file is sel.cmq";
  EXPECT_NE(
      second.screen().find("\r\n" + note + "\r\nSample depth picture: sel.LOH.svg\r\nSee LOG file for info on run\r\n"),
      std::string::npos)
      << second.screen();
  EXPECT_EQ(last_line(read_file(f.path() / "sel.LOH")), note);
  EXPECT_EQ(read_file(f.path() / "sel.cmq"), expected);
  EXPECT_EQ(read_file(f.path() / "sel.cmp"), "") << "still the first run's placeholder";

  first.type("\n\n\n");
  EXPECT_EQ(first.finish(), 0) << first.screen();
  EXPECT_EQ(read_file(f.path() / "sel.cmp"), expected);
  EXPECT_EQ(read_file(f.path() / "sel.cmq"), expected);
  EXPECT_EQ(read_file(f.path() / "sel.LOG").find("was taken"), std::string::npos);
  EXPECT_EQ(names_in(f.path()),
            (std::set<std::string>{"ca533.rwl", "ORV.INI", "sel.cmp", "sel.cmq", "sel.LOG", "sel.LOG.depth.csv",
                                   "sel.LOG.json", "sel.LOG.series.csv", "sel.LOG.series.svg", "sel.LOG.svg", "sel.LOH",
                                   "sel.LOH.depth.csv", "sel.LOH.json", "sel.LOH.series.csv", "sel.LOH.series.svg",
                                   "sel.LOH.svg"}));
}

// Two runs given one name come to place their results at the same moment,
// each waiting a while between its look at the name and its rename: one
// result takes the name, the other the next free one, and each log names
// the file its run really left.
TEST(OneName, RunsPlacingAtOnceBothKeepTheirResultsWhole) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const std::string expected = read_file(e2e_path("expected/ca533sel/ca533sel.cmp"));
  Child::Options slow;
  slow.environment = {{"VELMAR_TEST_PLACING_DELAY_MS", "500"}};

  Child first(f.path(), slow);
  first.type(through_files("ca533.rwl", "sel.cmp"));
  ASSERT_TRUE(first.wait_for("Option or <CR> to proceed =>")) << first.screen();
  Child second(f.path(), slow);
  second.type(through_files("ca533.rwl", "sel.cmp") + "\n");  // yes to overwrite the placeholder
  ASSERT_TRUE(second.wait_for("Option or <CR> to proceed =>")) << second.screen();
  first.type("\n\n\n");
  second.type("\n\n\n");
  EXPECT_EQ(first.finish(), 0) << first.screen();
  EXPECT_EQ(second.finish(), 0) << second.screen();

  const std::string moved = ">> sel.cmp was taken by another file during the run; the new file is sel.cmq";
  std::set<std::string> given;
  for (const std::string log : {"sel.LOG", "sel.LOH"})
    given.insert(last_line(read_file(f.path() / log)) == moved ? "sel.cmq" : "sel.cmp");
  EXPECT_EQ(given, (std::set<std::string>{"sel.cmp", "sel.cmq"}));
  EXPECT_EQ(read_file(f.path() / "sel.cmp"), expected);
  EXPECT_EQ(read_file(f.path() / "sel.cmq"), expected);
  EXPECT_EQ(names_in(f.path()).size(), 16u);  // both results and logs, ten companions, data, ORV.INI
}

// `select ... --overwrite` run while another run, given the same name, has
// placed its result and closed its files but not yet ended: the other run's
// file is not one to replace, so the select run's result takes the next free
// name.
TEST(OneName, OverwritingNeverTakesTheResultOfARunStillGoing) {
  Folder f, alone;
  f.copy_in(test_data("ca533.rwl"));
  alone.copy_in(test_data("ca533.rwl"));
  const std::string select = "select ca533.rwl -o sel.cmp --overwrite --target 10 --log x.LOG --quiet";
  auto run_select = [&select](const Folder& in) {
    const std::string cmd =
        "cd '" + in.path().string() + "' && HOME=. timeout 60 '" VELMAR_BINARY "' " + select + " </dev/null";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run_select(alone), 0);
  Child::Options lingering;
  lingering.environment = {{"VELMAR_TEST_ENDED_DELAY_MS", "2000"}};
  Child going(f.path(), lingering);
  going.type(through_files("ca533.rwl", "sel.cmp") + "\n\n\n");
  ASSERT_TRUE(going.wait_for("See LOG file for info on run")) << going.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the delay at the very end

  EXPECT_EQ(run_select(f), 0);
  EXPECT_EQ(going.finish(), 0) << going.screen();
  EXPECT_EQ(read_file(f.path() / "sel.cmp"), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  EXPECT_EQ(read_file(f.path() / "sel.cmq"), read_file(alone.path() / "sel.cmp"));
  EXPECT_EQ(last_line(read_file(f.path() / "x.LOG")),
            ">> sel.cmp was taken by another file during the run; the new file is sel.cmq");
}

// A run killed outright (nothing can be cleaned then) leaves its temporary
// and its placeholder; the next run given the name knows them by their
// free locks, removes them and never meets the overwrite question.
TEST(Leftovers, OfAKilledRunNeverChangeTheNextDialogue) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  {
    Child killed(f.path());
    killed.type(through_files("ca533.rwl", "ca533sel.cmp"));
    ASSERT_TRUE(killed.wait_for("Option or <CR> to proceed =>")) << killed.screen();
    killed.signal(SIGKILL);
    killed.finish();
  }
  ASSERT_EQ(names_in(f.path()).size(), 5u) << "data, ORV.INI, log, placeholder and temporary";
  EXPECT_TRUE(fs::is_empty(f.path() / "ca533sel.cmp"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a leftover is at least a second old

  Outcome r = f.run("\nca533.rwl\n\n\nca533sel.cmp\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("Overwrite existing file?"), std::string::npos) << r.screen;
  EXPECT_EQ(r.file("ca533sel.cmp"), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  EXPECT_EQ(r.names(), (std::set<std::string>{"ca533.rwl", "ORV.INI", "ca533sel.cmp", "ca533sel.LOG", "ca533sel.LOH",
                                              "ca533sel.LOH.depth.csv", "ca533sel.LOH.series.csv", "ca533sel.LOH.svg",
                                              "ca533sel.LOH.series.svg", "ca533sel.LOH.json"}));
}

}  // namespace
}  // namespace velmar::e2e
