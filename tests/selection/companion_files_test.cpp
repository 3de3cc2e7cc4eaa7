/*
 * Runs write_companions in a fresh temporary folder and checks the four files it leaves beside the
 * log, the text it puts on the screen, and what happens when a name is taken, the folder is
 * missing or a write fails. The fixture holds a summary of three years and one series; most tests
 * pass a log path to write(), which returns the screen text, and then look into the folder
 * themselves. The failing write happens in a forked child that works in the same folder, so the
 * parent can inspect what is left once the child has exited.
 */
#include "selection/companion_files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmar::selection {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CompanionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a modifiable string, and dir_
    // can be set only after the call.
    std::string pattern = (fs::temp_directory_path() / "velmar-companions-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    summary_.data_name = "site.rwl";
    summary_.span = {1900, 1902};
    summary_.target = 2;
    summary_.collection = {1, 2, 3};
    summary_.selection = {1, 2, 2};
    summary_.series = {{1, "A1", 1900, 1902, 3, 1000.0f, 'N'}};
  }
  void TearDown() override { fs::remove_all(dir_); }
  // What the screen shows of the companions (records lose their carriage
  // control character).
  std::string write(const std::string& log) {
    std::ostringstream out;
    std::istringstream in;
    console::Console con(out, in);
    write_companions(con, log, summary_);
    con.screen.end_line();
    return out.str();
  }
  std::string log() const { return (dir_ / "run.LOG").string(); }

  fs::path dir_;
  SelectionSummary summary_;
};

TEST_F(CompanionFiles, NamedAfterTheLogWhateverItsLetter) {
  for (const char* log : {"ca533sel.LOG", "ca533sel.LOH", "dir/ABC.LOZ", "noext"}) {
    const CompanionNames n = companion_names(log);
    EXPECT_EQ(n.depth, std::string(log) + ".depth.csv");
    EXPECT_EQ(n.series, std::string(log) + ".series.csv");
    EXPECT_EQ(n.picture, std::string(log) + ".svg");
    EXPECT_EQ(n.series_picture, std::string(log) + ".series.svg");
  }
}

TEST_F(CompanionFiles, FourFilesAndOneLineNamingThePicture) {
  EXPECT_EQ(write(log()), "Sample depth picture: " + log() + ".svg\r\n");
  EXPECT_EQ(bytes_of(log() + ".depth.csv"), "year,collection,selection,target\n1900,1,1,2\n1901,2,2,2\n1902,3,2,2\n");
  EXPECT_EQ(bytes_of(log() + ".series.csv"),
            "seq,id,first,last,length,score,corr,sens,status,included\n"
            "1,A1,1900,1902,3,1000,,,N,TRUE\n");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(bytes_of(log() + ".svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(bytes_of(log() + ".series.svg").rfind("<?xml", 0), 0u);
}

TEST_F(CompanionFiles, AnExistingFileIsNeverReplaced) {
  std::ofstream(log() + ".series.csv") << "mine";
  fs::create_symlink(dir_ / "elsewhere", log() + ".svg");  // a link to nothing is a name taken too
  EXPECT_EQ(write(log()), ">> " + log() + ".series.csv not written: a file of that name exists\r\n>> " + log() +
                              ".svg not written: a file of that name exists\r\n");
  EXPECT_EQ(bytes_of(log() + ".series.csv"), "mine");
  // Opening the picture through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
  EXPECT_TRUE(fs::exists(log() + ".depth.csv"));
}

TEST_F(CompanionFiles, AMissingFolderGivesOneLineEachAndNoPictureLine) {
  const std::string in_nowhere = (dir_ / "no such folder" / "run.LOG").string();
  const std::string why = " could not be written: No such file or directory\r\n";
  EXPECT_EQ(write(in_nowhere), ">> " + in_nowhere + ".depth.csv" + why + ">> " + in_nowhere + ".series.csv" + why +
                                   ">> " + in_nowhere + ".series.svg" + why + ">> " + in_nowhere + ".svg" + why);
}

// A full disk, as a file-size limit gives it in a child: the picture is
// pictures are larger than the limit, the tables are not.
TEST_F(CompanionFiles, AWriteThatFailsLeavesNothingUnderTheName) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default the signal would kill the child at the limit; ignored, it lets the write fail
    // with the error the screen reports.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes: the tables take 66 and 88, so they fit.
    const rlimit small{400, 400};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string screen = write(log());
    // The exit status carries the comparison to the parent, which would not see a failed
    // expectation here. _Exit also skips TearDown, which would remove the folder the parent still
    // has to examine.
    std::_Exit(screen == ">> " + log() + ".series.svg could not be written: File too large\r\n>> " + log() +
                             ".svg could not be written: File too large\r\n"
                   ? 0
                   : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the screen said otherwise";
  EXPECT_FALSE(fs::exists(log() + ".svg"));
  EXPECT_FALSE(fs::exists(log() + ".series.svg"));
  EXPECT_TRUE(fs::exists(log() + ".depth.csv"));
  EXPECT_TRUE(fs::exists(log() + ".series.csv"));
}

}  // namespace
}  // namespace velmar::selection
