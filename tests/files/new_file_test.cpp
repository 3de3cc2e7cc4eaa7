// The new file: written under a temporary name, placed under its name only
// at the end, and nothing left behind otherwise.
#include "files/new_file.hpp"
#include "files/free_name.hpp"
#include "files/stop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../terminal/console_fixture.hpp"

using namespace velmar::console;
using velmar::console::testing::ConsoleTest;

namespace {

class NewFileTest : public ConsoleTest {
 protected:
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(work_)) out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(NewFileTest, FreshNameHoldsAnEmptyPlaceholderUntilPlaced) {
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::create("sel.cmp", file);
  ASSERT_TRUE(nf);
  write(*file, "A", "series");
  EXPECT_EQ(file_bytes(work_ / "sel.cmp"), "");
  EXPECT_EQ(names().size(), 2u);  // the placeholder and the temporary
  EXPECT_EQ(nf->place(*file), "sel.cmp");
  EXPECT_EQ(file_bytes(work_ / "sel.cmp"), "series\r\n");
  EXPECT_EQ(names(), std::set<std::string>{"sel.cmp"});
  EXPECT_FALSE(NewFile::create("sel.cmp", file)) << "a name that exists is not new";
}

// Two names too long for a whole temporary's name share their first
// characters; a killed run's leftovers of one are never taken for the
// other's, so an empty file under the other name stays.
// A file written whole at once (batch's summary) takes a free name, or one
// it may replace, and leaves nothing else behind.
TEST_F(NewFileTest, WholeFileTakesOnlyAFreeNameUnlessReplacing) {
  ASSERT_TRUE(write_whole_file("summary.csv", "a,b\n", false));
  EXPECT_EQ(file_bytes(work_ / "summary.csv"), "a,b\n");
  errno = 0;
  EXPECT_FALSE(write_whole_file("summary.csv", "c\n", false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(file_bytes(work_ / "summary.csv"), "a,b\n");
  ASSERT_TRUE(write_whole_file("summary.csv", "c\n", true));
  EXPECT_EQ(file_bytes(work_ / "summary.csv"), "c\n");
  EXPECT_EQ(names(), std::set<std::string>{"summary.csv"});
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(write_whole_file("masked.csv", "", false));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((work_ / "masked.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(write_whole_file("no/such/folder.csv", "x", false));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(NewFileTest, LongNamesNeverShareLeftovers) {
  const std::string a = std::string(250, 'n') + "a", b = std::string(250, 'n') + "b";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::unique_ptr<LineFile> file;
    auto nf = NewFile::create(a, file);
    ::_exit(nf ? 0 : 1);  // killed: nothing cleaned up
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  put_file(work_ / b, "");
  const timespec old[2] = {{1, 0}, {1, 0}};  // as old as leftovers are
  for (const std::string& n : names()) ::utimensat(AT_FDCWD, (work_ / n).c_str(), old, 0);
  const std::set<std::string> before = names();
  ASSERT_EQ(before.size(), 3u);  // a's placeholder and temporary, and b
  std::unique_ptr<LineFile> file;
  EXPECT_FALSE(NewFile::create(b, file));
  EXPECT_EQ(names(), before);
}

TEST_F(NewFileTest, DiscardedLeavesTheFolderAsItWas) {
  put_file(work_ / "old.cmp", "old\r\n");
  {
    std::unique_ptr<LineFile> a, b;
    auto fresh = NewFile::create("sel.cmp", a);
    auto replacing = NewFile::replace("old.cmp", b);
    ASSERT_TRUE(fresh && replacing);
    write(*a, "A", "new");
    write(*b, "A", "new");
    fresh->discard();
    // replacing goes with its destructor
  }
  EXPECT_EQ(names(), std::set<std::string>{"old.cmp"});
  EXPECT_EQ(file_bytes(work_ / "old.cmp"), "old\r\n");
}

TEST_F(NewFileTest, ReplacedFileStaysUntilPlacedAndKeepsItsMode) {
  put_file(work_ / "old.cmp", "old\r\n");
  ::chmod((work_ / "old.cmp").c_str(), 0640);
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::replace("old.cmp", file);
  ASSERT_TRUE(nf);
  write(*file, "A", "new");
  file->rewind();  // read back before it is placed, as the re-scan does
  std::string line;
  ASSERT_TRUE(file->read_line(line));
  EXPECT_EQ(line, "new");
  EXPECT_EQ(file_bytes(work_ / "old.cmp"), "old\r\n");
  EXPECT_EQ(nf->place(*file), "old.cmp");
  EXPECT_EQ(file_bytes(work_ / "old.cmp"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((work_ / "old.cmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NewFileTest, ThroughASymbolicLinkItsTargetIsReplaced) {
  put_file(work_ / "target.cmp", "old\r\n");
  std::filesystem::create_symlink("target.cmp", work_ / "link.cmp");
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::replace("link.cmp", file);
  ASSERT_TRUE(nf);
  write(*file, "A", "new");
  nf->place(*file);
  EXPECT_TRUE(std::filesystem::is_symlink(work_ / "link.cmp"));
  EXPECT_EQ(file_bytes(work_ / "target.cmp"), "new\r\n");
}

TEST_F(NewFileTest, OnlyAPlainFileIsReplaced) {
  std::filesystem::create_directory(work_ / "folder");
  ASSERT_EQ(::mkfifo((work_ / "pipe").c_str(), 0600), 0);
  std::unique_ptr<LineFile> file;
  EXPECT_FALSE(NewFile::replace("folder", file));
  EXPECT_FALSE(NewFile::replace("pipe", file));
  EXPECT_FALSE(NewFile::replace("missing", file));
}

// Another run replaced the placeholder, or the file the user agreed to
// replace, meanwhile: that file stays and the result takes the next free
// name; the placeholder another run now owns is not removed either.
TEST_F(NewFileTest, NameTakenMeanwhileGivesTheNextFreeName) {
  std::unique_ptr<LineFile> a, b;
  auto fresh = NewFile::create("sel.cmp", a);
  put_file(work_ / "old.cmp", "old\r\n");
  auto replacing = NewFile::replace("old.cmp", b);
  ASSERT_TRUE(fresh && replacing);
  write(*a, "A", "first");
  write(*b, "A", "second");
  // As another run puts its result: a file of its own renamed over the name.
  put_file(work_ / "other", "other run\r\n");
  std::filesystem::rename(work_ / "other", work_ / "sel.cmp");
  put_file(work_ / "sel.cmq", "taken too\r\n");
  put_file(work_ / "other", "changed\r\n");
  std::filesystem::rename(work_ / "other", work_ / "old.cmp");

  EXPECT_EQ(fresh->place(*a), "sel.cmr");
  EXPECT_EQ(replacing->place(*b), "old.cmq");
  EXPECT_EQ(file_bytes(work_ / "sel.cmp"), "other run\r\n");
  EXPECT_EQ(file_bytes(work_ / "sel.cmq"), "taken too\r\n");
  EXPECT_EQ(file_bytes(work_ / "sel.cmr"), "first\r\n");
  EXPECT_EQ(file_bytes(work_ / "old.cmp"), "changed\r\n");
  EXPECT_EQ(file_bytes(work_ / "old.cmq"), "second\r\n");
  EXPECT_EQ(names().size(), 5u);
}

// Two runs on one name place at once, each waiting between its look at the
// name and its rename: the second looks only after the first has renamed,
// so it sees the first's result and takes the next free name.
TEST_F(NewFileTest, RunsPlacingAtOnceNeverPlaceOverEachOther) {
  ASSERT_EQ(::setenv("VELMAR_TEST_PLACING_DELAY_MS", "300", 1), 0);
  std::unique_ptr<LineFile> a, b;
  auto first = NewFile::create("sel.cmp", a);
  ASSERT_TRUE(first);
  auto second = NewFile::replace("sel.cmp", b);  // yes to overwriting the placeholder
  ASSERT_TRUE(second);
  write(*a, "A", "first");
  write(*b, "A", "second");
  std::string first_name;
  std::thread placing([&] { first_name = first->place(*a); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first is in its window
  const std::string second_name = second->place(*b);
  placing.join();
  ::unsetenv("VELMAR_TEST_PLACING_DELAY_MS");
  EXPECT_EQ(first_name, "sel.cmp");
  EXPECT_EQ(second_name, "sel.cmq");
  EXPECT_EQ(file_bytes(work_ / "sel.cmp"), "first\r\n");
  EXPECT_EQ(file_bytes(work_ / "sel.cmq"), "second\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"sel.cmp", "sel.cmq"}));
}

TEST_F(NewFileTest, PlaceholderTakenByAnotherRunIsNotRemoved) {
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::create("sel.cmp", file);
  ASSERT_TRUE(nf);
  put_file(work_ / "other", "");  // another run's placeholder: empty too
  std::filesystem::rename(work_ / "other", work_ / "sel.cmp");
  nf->discard();
  EXPECT_EQ(names(), std::set<std::string>{"sel.cmp"});
}

// Changed in place after the user agreed to replace it: not the file the
// user was asked about any more, so it is kept.
TEST_F(NewFileTest, FileChangedInPlaceIsKept) {
  put_file(work_ / "old.cmp", "old\r\n");
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::replace("old.cmp", file);
  ASSERT_TRUE(nf);
  write(*file, "A", "new");
  put_file(work_ / "old.cmp", "edited meanwhile\r\n");
  EXPECT_EQ(nf->place(*file), "old.cmq");
  EXPECT_EQ(file_bytes(work_ / "old.cmp"), "edited meanwhile\r\n");
}

// What a killed run left goes; what a live run holds, or an empty file of
// the user's own without a temporary beside it, stays.
TEST_F(NewFileTest, OnlyLeftoversOfKilledRunsAreRemoved) {
  auto age = [this](const std::string& name) {
    const timespec old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
    ::utimensat(AT_FDCWD, (work_ / name).c_str(), old, 0);
  };
  put_file(work_ / ".dead.cmp.abcdef", "partial");
  put_file(work_ / "dead.cmp", "");
  put_file(work_ / ".live.cmp.abcdef", "partial");
  put_file(work_ / "live.cmp", "");
  put_file(work_ / "mine.cmp", "");
  for (const char* n : {".dead.cmp.abcdef", "dead.cmp", ".live.cmp.abcdef", "live.cmp", "mine.cmp"}) age(n);
  const int held = ::open((work_ / ".live.cmp.abcdef").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::unique_ptr<LineFile> file;
  auto dead = NewFile::create("dead.cmp", file);
  ASSERT_TRUE(dead) << "the leftover placeholder does not hold the name";
  EXPECT_FALSE(NewFile::create("live.cmp", file));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(NewFile::create("mine.cmp", file));
  dead->discard();
  ::close(held);
  EXPECT_EQ(names(), (std::set<std::string>{".live.cmp.abcdef", "live.cmp", "mine.cmp"}));
}

// Every free name taken during the run: the run fails with its reason, and
// its result is not left behind under a hidden name that a later run would
// sweep away as a leftover.
TEST_F(NewFileTest, NoFreeNameLeftFailsTheRunAndLeavesNothingHidden) {
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::create("sel.cmp", file);
  ASSERT_TRUE(nf);
  write(*file, "A", "series");
  std::set<std::string> taken;
  std::string name = "sel.cmp";
  for (int k = 0; k < kFreeNameTries; ++k, name = next_free_name_candidate(name)) {
    put_file(work_ / ("other" + std::to_string(k)), "another run's\r\n");
    std::filesystem::rename(work_ / ("other" + std::to_string(k)), work_ / name);
    taken.insert(name);
  }
  try {
    nf->place(*file);
    ADD_FAILURE() << "placed although every name was taken";
  } catch (const Failure& f) {
    EXPECT_EQ(f.message,
              " >> The new file sel.cmp was not written: its name and the next 25 free names were taken "
              "during the run");
  }
  EXPECT_EQ(names(), taken);
}

// The sweep knows a killed run's temporary by its exact name (".NAME." and
// the six letters or digits of mkostemp), its free lock and its age, and
// the placeholder only beside such a temporary; anything else stays.
TEST_F(NewFileTest, SweepTakesOnlyTheExactPatternOfAKilledRun) {
  struct Case {
    const char* entry;
    bool old, locked, swept;
  };
  const Case cases[] = {
      {".sel.cmp.a1B2c3", true, false, true},     // a killed run's
      {".sel.cmp.bak", true, false, false},       // a backup of the user's
      {".sel.cmp.a1B2c3d", true, false, false},   // seven characters
      {".sel.cmp.a1-2c3", true, false, false},    // not mkostemp's letters
      {".sel.cmp.a1B2c4", true, true, false},     // a live run's
      {".sel.cmp.a1B2c5", false, false, false},   // just made, not yet locked
      {".other.cmp.a1B2c3", true, false, false},  // another name's (create)
  };
  const int held_fd = [&] {
    int fd = -1;
    for (const Case& c : cases) {
      put_file(work_ / c.entry, "partial");
      if (c.old) {
        const timespec old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
        ::utimensat(AT_FDCWD, (work_ / c.entry).c_str(), old, 0);
      }
      if (c.locked) {
        fd = ::open((work_ / c.entry).c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
      }
    }
    return fd;
  }();
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::create("sel.cmp", file);
  ASSERT_TRUE(nf);
  nf->discard();
  for (const Case& c : cases) EXPECT_EQ(!std::filesystem::exists(work_ / c.entry), c.swept) << c.entry;

  // The folder's one sweep takes every name's leftovers alike, the user's
  // empty file without a temporary beside it kept.
  put_file(work_ / "other.cmp", "");
  put_file(work_ / "mine.cmp", "");
  for (const char* n : {"other.cmp", "mine.cmp"}) {
    const timespec old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
    ::utimensat(AT_FDCWD, (work_ / n).c_str(), old, 0);
  }
  // A name too long for its temporary's: the placeholder is known by the
  // temporary's cut name and checksum.
  const std::string long_name(250, 'L');
  std::string long_temporary;
  {
    std::unique_ptr<LineFile> f;
    auto probe = NewFile::create(long_name, f);
    ASSERT_TRUE(probe);
    for (const std::string& n : names())
      if (n.size() > 200 && n[0] == '.') long_temporary = n.substr(0, n.size() - 6) + "Zz9Yy8";
    probe->discard();
  }
  ASSERT_FALSE(long_temporary.empty());
  for (const std::string& n : {long_temporary, long_name}) {
    put_file(work_ / n, n == long_name ? "" : "partial");
    const timespec old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
    ::utimensat(AT_FDCWD, (work_ / n).c_str(), old, 0);
  }
  EXPECT_EQ(sweep_leftovers("."), 4) << "the temporaries of other.cmp and the long name, and their placeholders";
  EXPECT_FALSE(std::filesystem::exists(work_ / long_name));
  EXPECT_FALSE(std::filesystem::exists(work_ / long_temporary));
  EXPECT_FALSE(std::filesystem::exists(work_ / ".other.cmp.a1B2c3"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "other.cmp"));
  EXPECT_TRUE(std::filesystem::exists(work_ / "mine.cmp"));
  for (const Case& c : cases) {
    if (std::string(c.entry).starts_with(".sel.") && !c.swept) {
      EXPECT_TRUE(std::filesystem::exists(work_ / c.entry)) << c.entry;
    }
  }
  ::close(held_fd);
}

// Under umask 077 the new file is the user's alone, as every output is.
TEST_F(NewFileTest, FollowsTheUmask) {
  const mode_t before = ::umask(077);
  std::unique_ptr<LineFile> file;
  auto nf = NewFile::create("sel.cmp", file);
  ::umask(before);
  ASSERT_TRUE(nf);
  write(*file, "A", "series");
  EXPECT_EQ(nf->place(*file), "sel.cmp");
  struct stat st {};
  ASSERT_EQ(::stat("sel.cmp", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The one rule for the log and the new file; a log name ends in a letter,
// whose turn round the alphabet is the first row's.
TEST(NextFreeName, LastCharacterAdvances) {
  const std::pair<const char*, const char*> cases[] = {
      {"sel.LOZ", "sel.LOA"}, {"sel.cmp", "sel.cmq"}, {"sel.cmz", "sel.cmA"}, {"SEL.CMZ", "SEL.CMA"},
      {"sel1", "sel2"},       {"sel9", "selA"},       {"sel_", "sel_A"},
  };
  for (const auto& [name, next] : cases) EXPECT_EQ(next_free_name_candidate(name), next) << name;
}

}  // namespace
