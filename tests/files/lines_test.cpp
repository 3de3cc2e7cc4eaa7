// The line reader: every line end real files use, lines longer than the
// read-ahead, stepping back, looking ahead, and writes that fail.
#include "files/lines.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "files/stop.hpp"

namespace velmar::console {
namespace {

std::vector<std::string> all_lines(LineFile& f) {
  std::vector<std::string> out;
  std::string line;
  while (f.read_line(line)) out.push_back(line);
  return out;
}

struct EndsCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class LineEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(LineEnds, SplitAsRealFilesMeanIt) {
  auto f = LineFile::from_text(GetParam().text);
  EXPECT_EQ(all_lines(*f), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, LineEnds,
                         ::testing::Values(EndsCase{"Lf", "a\nb\n", {"a", "b"}},
                                           EndsCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                                           EndsCase{"CrCrLf", "a\r\r\nb\r\r\r\n", {"a", "b"}},
                                           EndsCase{"LoneCr", "a\rb\rc", {"a", "b", "c"}},
                                           EndsCase{"CrRunWithoutLf", "a\r\rb\n", {"a", "", "b"}},
                                           EndsCase{"NoFinalEnd", "a\nlast", {"a", "last"}}, EndsCase{"Empty", "", {}},
                                           EndsCase{"EmptyLines", "\n\r\n\n", {"", "", ""}},
                                           EndsCase{"RunOfLfs", "a\n\n\n\nb\n\n", {"a", "", "", "", "b", ""}},
                                           EndsCase{"Mixed", "x\r\ny\nz\rw\r\r\n", {"x", "y", "z", "w"}},
                                           EndsCase{"CrRunBeforeText", "a\r\r\rb", {"a", "", "", "b"}},
                                           EndsCase{"CrRunAtTheEnd", "a\r\r\r\nb\r\r", {"a", "b", ""}},
                                           EndsCase{"CrRunWithLfThenLoneCr", "\r\r\r\n\r", {"", ""}}),
                         [](const ::testing::TestParamInfo<EndsCase>& p) { return p.param.name; });

// Passing over empty lines keeps every other line, at its own line number;
// a second pass, which passes over the empty lines at the end at once, ends
// where the first did.
TEST_P(LineEnds, SkippingEmptyLinesKeepsTheOthersAndTheirNumbers) {
  std::vector<std::pair<std::string, long>> want;
  for (std::size_t i = 0; i < GetParam().lines.size(); ++i)
    if (!GetParam().lines[i].empty()) want.emplace_back(GetParam().lines[i], static_cast<long>(i + 1));
  auto f = LineFile::from_text(GetParam().text);
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<std::pair<std::string, long>> got;
    std::string line;
    while (f->read_line(line, LineSource::EmptyLines::Skip)) got.emplace_back(line, f->line_number());
    EXPECT_EQ(got, want) << pass;
    EXPECT_EQ(f->line_number(), static_cast<long>(GetParam().lines.size())) << pass;
    // Stepping back from the end reads the last line again.
    f->back();
    EXPECT_EQ(f->read_line(line), !GetParam().lines.empty()) << pass;
    if (!GetParam().lines.empty()) {
      EXPECT_EQ(line, GetParam().lines.back()) << pass;
    }
    f->rewind();
  }
}

// Empty lines to the end are taken at once only while they are what the
// file holds: a write among them is read.
TEST(LineFile, EmptyLinesToTheEndWrittenOverAreRead) {
  auto f = LineFile::from_text("a\r\n\r\n\r\n");
  std::string line;
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  const LineSource::Mark after_a = f->mark();
  EXPECT_FALSE(f->read_line(line, LineSource::EmptyLines::Skip));
  f->go_to(after_a);
  f->write_raw("b");
  f->rewind();
  EXPECT_EQ(all_lines(*f), (std::vector<std::string>{"a", "b", ""}));
  f->rewind();
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  EXPECT_EQ(line, "b");
}

TEST(LineFile, LineEndsAcrossTheReadAheadBoundary) {
  // Put the CR of a CR LF, and a run of CRs, at every offset around 64 KiB.
  for (std::size_t at = 65530; at <= 65540; ++at) {
    std::string text(at, 'x');
    text += "\r\r\nnext\r\nlast";
    auto f = LineFile::from_text(text);
    auto lines = all_lines(*f);
    ASSERT_EQ(lines.size(), 3u) << at;
    EXPECT_EQ(lines[0].size(), kMaxRecord) << at;  // cut, the rest passed over
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(lines[2], "last");
  }
}

// Runs of CRs far longer than the read-ahead: each lone CR is one line end,
// a run that ends in LF is one, and stepping back inside a run of lone CRs
// reads the same line again.
TEST(LineFile, LongRunsOfCarriageReturns) {
  const std::size_t lone = 200000, before_lf = 100000;
  std::string text = "first" + std::string(lone, '\r') + "second" + std::string(before_lf, '\r') + "\nthird";
  auto f = LineFile::from_text(text);
  std::string line;
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "first");
  for (std::size_t k = 1; k < lone; ++k) {
    ASSERT_TRUE(f->read_line(line));
    ASSERT_EQ(line, "") << k;
    if (k == 70000) {
      f->back();
      ASSERT_TRUE(f->read_line(line));
      ASSERT_EQ(line, "");
      ASSERT_EQ(f->line_number(), 70001);
    }
  }
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "third");
  EXPECT_FALSE(f->read_line(line));
  EXPECT_EQ(f->line_number(), static_cast<long>(lone + 2));
}

// The same runs passed over at once, and places inside them gone back to.
TEST(LineFile, LongRunsOfCarriageReturnsPassedOverAtOnce) {
  const long lone = 200000;
  std::string text = "first" + std::string(lone, '\r') + "second" + std::string(100000, '\r') + "\nthird";
  auto f = LineFile::from_text(text);
  std::string line;
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line));
  const LineSource::Mark inside = f->mark();  // before the 3rd lone CR
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  EXPECT_EQ(line, "second");
  EXPECT_EQ(f->line_number(), lone + 1);
  const LineSource::Mark after_second = f->mark();
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  EXPECT_EQ(line, "third");
  EXPECT_EQ(f->line_number(), lone + 2);
  f->go_to(inside);
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(f->line_number(), 4);
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  EXPECT_EQ(line, "second");
  EXPECT_EQ(f->line_number(), lone + 1);
  f->go_to(inside);
  f->go_to(after_second);
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "third");
}

// Going back within the read-ahead over a line that ended in lone CRs
// reads the lines as they are: a CR LF before them stays one line end.
TEST(LineFile, GoingBackOverLoneCarriageReturnsReadsTheSameLines) {
  auto f = LineFile::from_text("a\r\nb\r\r\rc\r\nd");
  std::string line;
  const LineSource::Mark start = f->mark();
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "b");
  f->go_to(start);
  EXPECT_EQ(all_lines(*f), (std::vector<std::string>{"a", "b", "", "", "c", "d"}));
  EXPECT_EQ(f->line_number(), 6);
}

// Jumping between two places far apart (a look ahead and back) reads the
// same lines at each, whichever window holds them.
TEST(LineFile, JumpsBetweenFarPlacesReadTheSameLines) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  auto f = LineFile::from_text(text);
  std::string line;
  auto next_is = [&](int n) {
    ASSERT_TRUE(f->read_line(line));
    EXPECT_EQ(line.substr(0, line.find('.')), "line " + std::to_string(n));
    EXPECT_EQ(f->line_number(), n);
  };
  for (int i = 1; i <= 10; ++i) next_is(i);
  const LineSource::Mark near = f->mark();
  for (int i = 11; i <= 3000; ++i) next_is(i);
  const LineSource::Mark far = f->mark();
  for (int round = 0; round < 3; ++round) {
    f->go_to(near);
    next_is(11);
    next_is(12);
    f->go_to(far);
    next_is(3001);
  }
  f->go_to(near);
  for (int i = 11; i <= 5000; ++i) next_is(i);
  EXPECT_FALSE(f->read_line(line));
}

// A run of CRs is counted, not held: reading 64 MiB of them takes no more
// memory than the read-ahead.
TEST(LineFile, ARunOfCarriageReturnsIsNotHeldInMemory) {
  auto f = LineFile::scratch();
  ASSERT_TRUE(f);
  f->write_raw("a");
  const std::string chunk(1 << 20, '\r');
  for (int i = 0; i < 64; ++i) f->write_raw(chunk);
  f->write_raw("b");
  f->rewind();
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  std::string line;
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line, LineSource::EmptyLines::Skip));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(f->line_number(), 64L * (1 << 20) + 1);
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes";
}

TEST(LineFile, BackReadsTheLastLineAgainAndRewindStartsOver) {
  auto f = LineFile::from_text("one\r\ntwo\rthree\n");
  std::string line;
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(f->line_number(), 2);
  f->back();
  EXPECT_EQ(f->line_number(), 1);
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(f->read_line(line));
  f->rewind();
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "one");
}

TEST(LineFile, LookingAheadLeavesThePositionAlone) {
  auto f = LineFile::from_text("a\n   \n\x1a\nb\n");
  std::string line;
  f->read_line(line);
  EXPECT_TRUE(f->more_text_follows());
  f->read_line(line);
  EXPECT_EQ(line, "   ");
  f->read_line(line);
  f->read_line(line);
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(f->more_text_follows());
}

TEST(LineFile, WrittenRecordsReadBackAfterRewind) {
  auto f = LineFile::scratch();
  write(*f, "A, /, I3", "first", 7);
  f->rewind();
  EXPECT_EQ(all_lines(*f), (std::vector<std::string>{"first", "  7"}));
}

TEST(LineFile, WriteThatCannotReachTheDiskIsReported) {
  // A file-size limit makes the writes fail as a full disk would.
  auto f = LineFile::scratch();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (int i = 0; i < 2000; ++i) write(*f, "A", std::string(100, 'x'));
  const bool flushed = f->flush();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(flushed);
}

// Once asked to, the first write that fails stops the run, naming the file;
// the end of the run can then write and flush without a second stop.
// A write cut by a full disk (here a size limit, raised again as space
// comes back) leaves part of a record: the next record still begins a line.
TEST(LineFile, AfterAFailedWriteTheNextRecordBeginsALine) {
  std::string dir = (std::filesystem::temp_directory_path() / "velmar-lines-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/sel.LOG";
  {
    auto f = LineFile::create_new(path);
    ASSERT_TRUE(f);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write(*f, "A", "  1610 1620 1630");
    EXPECT_FALSE(f->flush());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    f->begin_line();
    write(*f, "A", ">> Run ended");
    EXPECT_FALSE(f->flush()) << "the file is still not whole";
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "  1610 162\r\n>> Run ended\r\n");
  std::filesystem::remove_all(dir);
}

TEST(LineFile, FailedWriteStopsTheRunOnce) {
  auto f = LineFile::scratch();
  f->stop_on_write_failure("SEL.CMP");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  int written = 0;
  try {
    for (; written < 2000; ++written) write(*f, "A", std::string(100, 'x'));
    f->flush();
  } catch (const Failure& failure) {
    message = failure.message;
  }
  bool second_stop = false;
  try {
    write(*f, "A", "more");
    f->flush();
  } catch (const Failure&) {
    second_stop = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(message, " >> The file SEL.CMP could not be written completely: File too large");
  EXPECT_LT(written, 100);  // at the first write that failed, not at the end
  EXPECT_FALSE(second_stop);
  EXPECT_FALSE(f->flush());
}

TEST(LineFile, DevicesAreNotFiles) {
  // /dev/zero would read without end; /dev/full cannot be read back.
  EXPECT_EQ(LineFile::open_existing("/dev/zero"), nullptr);
  EXPECT_EQ(LineFile::create_or_replace("/dev/full"), nullptr);
  EXPECT_EQ(LineFile::open_existing("/"), nullptr);
}

// A FIFO with no writer blocks a plain open for reading (and one for writing
// fails only without a reader): neither is a file, and neither waits.
TEST(LineFile, FifoIsNotAFileAndOpeningDoesNotWait) {
  std::string dir = (std::filesystem::temp_directory_path() / "velmar-fifo-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LineFile::open_existing(fifo), nullptr);
  EXPECT_EQ(LineFile::create_or_replace(fifo), nullptr);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  std::filesystem::remove_all(dir);
}

TEST(LineFile, ReadOnlyFileFlushesClean) {
  auto f = LineFile::from_text("a\n");
  std::string line;
  f->read_line(line);
  EXPECT_TRUE(f->flush());
}

}  // namespace
}  // namespace velmar::console
