// Whole runs of build/velmar, checked on what a user sees and on the files
// it leaves behind.
#include <gtest/gtest.h>

#include "run_support.hpp"
#include "version.hpp"

namespace velmar::e2e {
namespace {

// Replies up to the log: Enter at the info question, the data file, Enter
// at the format question, no report, the new file.
std::string through_files(const std::string& data, const std::string& new_name, const std::string& report = "") {
  return "\n" + data + "\n\n" + report + "\n" + new_name + "\n";
}

TEST(Start, MoreInfoAndCapacityThenEndOfInput) {
  Folder f;
  Outcome r = f.run("i\n");
  EXPECT_NE(r.screen.find(" The time span covered by the samples is often much better"), std::string::npos);
  // The carriage-control character of each record is not shown.
  EXPECT_NE(r.screen.find("\r\n\r\nProgram capacity:    4096 Years maximum time span\r\n"
                          "                      600 Maximum number of series"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("\r\n >> End of input at the keyboard\r\n"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

TEST(Start, EmptyReplyShowsNoMoreInfo) {
  Folder f;
  Outcome r = f.run("\n");
  EXPECT_EQ(r.screen.find("The time span covered"), std::string::npos);
  EXPECT_NE(r.screen.find("Program capacity:"), std::string::npos);
}

TEST(Start, FirstRunCreatesColourFileWithColoursOff) {
  Folder f;
  f.run("/\n");
  EXPECT_EQ(read_file(f.path() / "ORV.INI"), std::string("P") + std::string(9, '\0') + "\r\n");
}

TEST(Start, SlashEndsWithStatusZero) {
  Folder f;
  Outcome r = f.run("/\n");
  EXPECT_EQ(r.status, 0);
}

// With the data file holding the last free descriptor, the empty reply for
// the report cannot get its scratch file: an error report, not a stop.
TEST(Start, ScratchFileThatCannotOpenEndsWithAnError) {
  if (VELMAR_UNDER_SANITIZER) GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / ".replies", "\nca533.rwl\n\n\n");
  // Descriptors 0 to 2 only, then a limit that leaves one free.
  write_file(f.path() / ".run.sh",
             "exec < .replies > .screen 2>&1\n"
             "for d in /proc/$$/fd/*; do n=${d##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done\n"
             "ulimit -n 4\n"
             "HOME=\"$PWD\" exec \"$1\"\n");
  const std::string cmd = "cd '" + f.path().string() + "' && timeout 60 bash .run.sh '" VELMAR_BINARY "'";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  const std::string screen = read_file(f.path() / ".screen");
  EXPECT_EQ(WEXITSTATUS(rc), 1) << screen;
  EXPECT_NE(screen.find(" >> Cannot open a scratch file\r\n"), std::string::npos) << screen;
}

TEST(LogName, TakenNamesAdvanceTheLastLetterAndStayUntouched) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / "ABC.LOG", "first\r\n");
  write_file(f.path() / "ABC.LOH", "second\r\n");
  Outcome r = f.run(through_files("ca533.rwl", "ABC.DAT"));
  EXPECT_EQ(r.file("ABC.LOG"), "first\r\n");
  EXPECT_EQ(r.file("ABC.LOH"), "second\r\n");
  ASSERT_TRUE(r.exists("ABC.LOI"));
  EXPECT_EQ(r.file("ABC.LOI").rfind("PROGRAM VELMAR: Selection of series for length and sample depth\r\n", 0), 0u);
  EXPECT_NE(r.screen.find("Opening log file ABC.LOG             \r\nOpening log file ABC.LOH             \r\n"
                          "Opening log file ABC.LOI             "),
            std::string::npos);
}

TEST(LogName, NameWithoutPointUsesItsWholeLength) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run(through_files("ca533.rwl", "ABC") + "\n\n\n");
  EXPECT_TRUE(r.exists("ABC.LOG"));
  EXPECT_TRUE(r.exists("ABC"));
}

TEST(LogName, AfterZComesA) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  for (char c = 'G'; c <= 'Z'; ++c) write_file(f.path() / (std::string("S.LO") + c), "x");
  Outcome r = f.run(through_files("ca533.rwl", "S.DAT"));
  EXPECT_TRUE(r.exists("S.LOA"));
}

TEST(LogName, TwentySixTakenNamesStopTheRun) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  for (char c = 'A'; c <= 'Z'; ++c) write_file(f.path() / (std::string("S.LO") + c), "x");
  Outcome r = f.run(through_files("ca533.rwl", "S.DAT"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("S.LOF"), std::string::npos);
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(r.file(std::string("S.LO") + c), "x");
}

TEST(NewFile, RefusedOverwriteLeavesTheFileAndTheLogNamesTheFileWritten) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / "sel.cmp", "precious\r\n");
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp") + "n\nother.cmp\n\n\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.file("sel.cmp"), "precious\r\n");
  EXPECT_FALSE(r.exists("sel.LOG"));
  std::string log = r.file("other.LOG");
  EXPECT_NE(log.find("New file of selected series: other.cmp           \r\n"), std::string::npos);
  EXPECT_NE(r.file("other.cmp").find("=N"), std::string::npos);
}

TEST(Report, ReadErrorWhileSearchingEndsTheRunWithAnError) {
  // Reading a process's memory from offset 0 fails at once with an I/O error.
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp", "/proc/self/mem") + "\n\n\n");
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_NE(r.screen.find("\r\n >> Input error in MERIDAX output file /proc/self/mem\r\n"), std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("lines read from MERIDAX output"), std::string::npos);
}

TEST(Selection, TargetAboveEveryDepthSelectsAllAndLeavesNoNewFile) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run(through_files("ca533.rwl", "all.cmp") + "T\n500\n\n\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.exists("all.cmp"));
  EXPECT_NE(r.screen.find("New file would include all series; no new file was created\r\n"
                          "Sample depth picture: all.LOG.svg\r\nSee LOG file for info\r\n"),
            std::string::npos)
      << r.screen;
  std::string log = r.file("all.LOG");
  EXPECT_NE(log.find("\r\n\r\nNew file would include all series; no new file was created\r\n"), std::string::npos);
}

TEST(Selection, WholeRunEndsWithClosingStatistics) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp") + "\n\n\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(r.exists("sel.cmp"));
  EXPECT_NE(r.screen.find("\r\nPercent of series retained"), std::string::npos);
  EXPECT_NE(r.screen.find("\r\nSee LOG file for info on run\r\n"), std::string::npos);
}

// --help and --version answer alone on the command line and run nothing:
// no banner, no colour file, no prompt.
TEST(Arguments, HelpAndVersionPrintAndExit) {
  Folder f;
  Outcome help = f.run("", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.screen.rfind("Usage: velmar [--statistics computed] [--target-eps E] [NAME...]\n", 0), 0u)
      << help.screen;
  EXPECT_NE(help.screen.find("--version"), std::string::npos);
  Outcome version = f.run("", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.screen, std::string("velmar ") + kVersion + kEdition + "\n");
  EXPECT_FALSE(version.exists("ORV.INI"));
}

// The banner shows the same version as --version.
TEST(Arguments, BannerShowsTheProjectVersion) {
  Folder f;
  Outcome r = f.run("/\n");
  EXPECT_NE(r.screen.find(std::string("Version ") + kVersion + kEdition + " "), std::string::npos) << r.screen;
}

// Beside other arguments the two words are usage errors, as every other
// word that starts with "-": the dialogue does not start.
TEST(Arguments, HelpOrVersionBesideOtherArgumentsIsAUsageError) {
  Folder f;
  for (const char* args : {"--help other.cmp", "ca533.rwl --version"}) {
    Outcome r = f.run("/\n", args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.screen.find("--help' for more information"), std::string::npos) << args;
    EXPECT_EQ(r.screen.find("Selection of Series for Level Sample Depth"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace velmar::e2e
