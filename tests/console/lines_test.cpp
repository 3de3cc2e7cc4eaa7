// The line reader: every line end real files use, lines longer than the
// read-ahead, stepping back, looking ahead, and writes that fail.
#include "console/lines.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

namespace velmar::console {
namespace {

// Reads from the present position to the end, so a file already partly read gives only the rest.
std::vector<std::string> all_lines(LineFile& f) {
  std::vector<std::string> out;
  std::string line;
  while (f.read_line(line)) out.push_back(line);
  return out;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ from case to case.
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

// A run of CRs counts as one line end only when an LF closes it: "a\r\r\nb" is two lines. Without
// the LF each CR ends a line of its own, so "a\r\rb" has an empty line in the middle. A last line
// needs no end, and an empty file has no lines, not one empty line.
INSTANTIATE_TEST_SUITE_P(
    Files, LineEnds,
    ::testing::Values(EndsCase{"Lf", "a\nb\n", {"a", "b"}}, EndsCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      EndsCase{"CrCrLf", "a\r\r\nb\r\r\r\n", {"a", "b"}},
                      EndsCase{"LoneCr", "a\rb\rc", {"a", "b", "c"}},
                      EndsCase{"CrRunWithoutLf", "a\r\rb\n", {"a", "", "b"}},
                      EndsCase{"NoFinalEnd", "a\nlast", {"a", "last"}}, EndsCase{"Empty", "", {}},
                      EndsCase{"EmptyLines", "\n\r\n\n", {"", "", ""}},
                      EndsCase{"Mixed", "x\r\ny\nz\rw\r\r\n", {"x", "y", "z", "w"}}),
    [](const ::testing::TestParamInfo<EndsCase>& p) { return p.param.name; });

TEST(LineFile, LineEndsAcrossTheReadAheadBoundary) {
  // Put the CR of a CR LF, and a run of CRs, at every offset around 64 KiB.
  for (std::size_t at = 65530; at <= 65540; ++at) {
    // With 65534 letters the two CRs are the last bytes of the first 64 KiB and the LF is the
    // first byte after it.
    std::string text(at, 'x');
    text += "\r\r\nnext\r\nlast";
    auto f = LineFile::from_text(text);
    auto lines = all_lines(*f);
    // A reader that forgot the CRs at the boundary would count an extra empty line here.
    ASSERT_EQ(lines.size(), 3u) << at;
    EXPECT_EQ(lines[0].size(), kMaxRecord) << at;  // cut, the rest passed over
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(lines[2], "last");
  }
}

TEST(LineFile, BackReadsTheLastLineAgainAndRewindStartsOver) {
  auto f = LineFile::from_text("one\r\ntwo\rthree\n");
  std::string line;
  ASSERT_TRUE(f->read_line(line));
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(f->line_number(), 2);
  // Stepping back also takes the count back, so the same line has number 2 again when it is
  // reread.
  f->back();
  EXPECT_EQ(f->line_number(), 1);
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "three");
  // The LF after "three" ends that line and does not open an empty fourth.
  EXPECT_FALSE(f->read_line(line));
  f->rewind();
  ASSERT_TRUE(f->read_line(line));
  EXPECT_EQ(line, "one");
}

TEST(LineFile, LookingAheadLeavesThePositionAlone) {
  auto f = LineFile::from_text("a\n   \n\x1a\nb\n");
  std::string line;
  f->read_line(line);
  // The next line is only blanks, so the look ahead has to pass over it to find the text further
  // on. The read that follows must still deliver that blank line.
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
  // The slash in the format ends the first record, and I3 sets 7 to the right in three columns.
  write(*f, "A, /, I3", "first", 7);
  f->rewind();
  EXPECT_EQ(all_lines(*f), (std::vector<std::string>{"first", "  7"}));
}

TEST(LineFile, WriteThatCannotReachTheDiskIsReported) {
  // A file-size limit makes the writes fail as a full disk would.
  auto f = LineFile::scratch();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an error
  // that the file can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Some 200,000 bytes go far beyond the limit of 4096, so buffering alone cannot hide the
  // failure.
  for (int i = 0; i < 2000; ++i) write(*f, "A", std::string(100, 'x'));
  // The result is kept until the limit and the handler are restored, so that reporting a failure
  // is not itself caught by the limit.
  const bool flushed = f->flush();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(flushed);
}

TEST(LineFile, DevicesAreNotFiles) {
  // /dev/zero would read without end; /dev/full cannot be read back.
  EXPECT_EQ(LineFile::open_existing("/dev/zero"), nullptr);
  EXPECT_EQ(LineFile::create_or_replace("/dev/full"), nullptr);
  // A folder is refused in the same way, with a null pointer.
  EXPECT_EQ(LineFile::open_existing("/"), nullptr);
}

// With nothing written there is nothing that could fail to reach the disk.
TEST(LineFile, ReadOnlyFileFlushesClean) {
  auto f = LineFile::from_text("a\n");
  std::string line;
  f->read_line(line);
  EXPECT_TRUE(f->flush());
}

}  // namespace
}  // namespace velmar::console
