// The ends of a run in one process: the exit status each end gives, a last
// flush that fails, and the signals the program leaves as it found them.
#include "terminal/run_end.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "console_fixture.hpp"
#include "files/signals.hpp"
#include "files/stop.hpp"

namespace velmar::console::testing {
namespace {

// The exit-status table: 0 for a stop, 1 for a failed run (an internal
// error too: 2 is for usage errors, given before any run), 128 + N for
// signal N.
TEST(EndingStatus, EachEndHasItsStatusMessageAndReason) {
  struct Case {
    const char* name;
    std::exception_ptr end;
    Ending expected;
  };
  const Case cases[] = {
      {"NormalStop",
       std::make_exception_ptr(Stop::normal_end(" >> Every series needed")),
       {0, " >> Every series needed", ""}},
      {"Stop", std::make_exception_ptr(Stop(" >> Too many years")), {0, " >> Too many years", "Too many years"}},
      {"StopWithReason", std::make_exception_ptr(Stop(" >> Shown", "how it ended")), {0, " >> Shown", "how it ended"}},
      {"EndOfInput", std::make_exception_ptr(EndOfInput{}), {1, " >> End of input at the keyboard", "end of input"}},
      {"Failure",
       std::make_exception_ptr(Failure{" >> Cannot open a scratch file"}),
       {1, " >> Cannot open a scratch file", "Cannot open a scratch file"}},
      {"SIGINT", std::make_exception_ptr(Interrupted{SIGINT}), {130, "", "signal SIGINT"}},
      {"SIGTERM", std::make_exception_ptr(Interrupted{SIGTERM}), {143, "", "signal SIGTERM"}},
      {"SIGHUP", std::make_exception_ptr(Interrupted{SIGHUP}), {129, "", "signal SIGHUP"}},
      {"RealTime", std::make_exception_ptr(Interrupted{SIGRTMIN + 2}), {128 + SIGRTMIN + 2, "", "signal SIGRTMIN+2"}},
      {"InternalError",
       std::make_exception_ptr(std::runtime_error("broken")),
       {1, " >> Internal error: broken", "Internal error: broken"}},
  };
  for (const Case& c : cases) {
    const Ending e = ending_of(c.end);
    EXPECT_EQ(e.status, c.expected.status) << c.name;
    EXPECT_EQ(e.message, c.expected.message) << c.name;
    EXPECT_EQ(e.reason, c.expected.reason) << c.name;
  }
}

class RunEndTest : public ConsoleTest {};

// The last flush is where a full disk can show first: the run that seemed
// to succeed fails, and says which file.
TEST_F(RunEndTest, ALastFlushThatFailsIsNoSuccess) {
  const int fd = ::open("/dev/full", O_RDWR);
  ASSERT_GE(fd, 0);
  Console& con = console("");
  con.unit(3).file = LineFile::adopt(fd, "full.LOG");
  write(*con.unit(3).file, "A", "held back until the end");
  EXPECT_EQ(end_run(con, Ending{}), 1);
  EXPECT_NE(screen().find(" >> The file full.LOG could not be written completely: No space left on device\r\n"),
            std::string::npos)
      << screen();
  EXPECT_TRUE(con.units.empty());
}

// A failed write that ended the run has said so; the last flush, failing
// again, does not say it twice.
TEST_F(RunEndTest, AFailureThatEndedTheRunIsToldOnce) {
  const int fd = ::open("/dev/full", O_RDWR);
  ASSERT_GE(fd, 0);
  Console& con = console("");
  con.unit(3).file = LineFile::adopt(fd, "full.LOG");
  con.unit(3).file->stop_on_write_failure("full.LOG");
  std::exception_ptr end;
  try {
    for (int i = 0; i < 1000; ++i) write(*con.unit(3).file, "A", std::string(100, 'x'));
    con.unit(3).file->flush();
  } catch (const Failure&) {
    end = std::current_exception();
  }
  ASSERT_TRUE(end);
  EXPECT_EQ(end_run(con, ending_of(end)), 1);
  const std::string message = " >> The file full.LOG could not be written completely: No space left on device\r\n";
  const std::size_t first = screen().find(message);
  ASSERT_NE(first, std::string::npos) << screen();
  EXPECT_EQ(screen().find(message, first + 1), std::string::npos) << screen();
}

TEST_F(RunEndTest, AStatusAlreadySetIsKeptWhenTheLastFlushFails) {
  const int fd = ::open("/dev/full", O_RDWR);
  ASSERT_GE(fd, 0);
  Console& con = console("");
  con.unit(3).file = LineFile::adopt(fd, "full.LOG");
  write(*con.unit(3).file, "A", "held back");
  EXPECT_EQ(end_run(con, Ending{130, "", "signal SIGINT"}), 130);
}

// The signal state lives for the whole process: each case runs in a child.
bool ignored(int signal) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

// Each check gives its own exit code, so a failure says which one.
[[noreturn]] void install_and_check() {
  std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
  signals::install();
  if (!ignored(SIGHUP)) ::_exit(2);
  std::raise(SIGHUP);
  try {
    signals::check();
  } catch (const Interrupted&) {
    ::_exit(3);  // an ignored signal ended the run
  }
  std::raise(SIGUSR1);
  try {
    signals::check();
    ::_exit(4);  // a signal not ignored was lost
  } catch (const Interrupted& i) {
    if (i.signal != SIGUSR1) ::_exit(5);
  }
  signals::ending();
  try {
    signals::check();
  } catch (const Interrupted&) {
    ::_exit(6);  // the end of the run was interrupted
  }
  ::_exit(0);
}

TEST(SignalsDeathTest, IgnoredAtStartStaysIgnoredOthersAreNotedUntilTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(install_and_check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmar::console::testing
