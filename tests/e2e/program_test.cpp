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

// Standard input closed (`velmar <&-`) is the end of input at once, also
// with the screen closed too: no descriptor of the run's own takes their
// places, so nothing is read back as a reply and no log is left.
TEST(Start, ClosedStandardStreamsEndTheRunAtOnce) {
  if (VELMAR_UNDER_SANITIZER) GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  struct Closed {
    const char* redirections;
    bool screen_shown;
  };
  for (const Closed c : {Closed{"<&- > .screen 2>&1", true}, Closed{"<&- >&- 2>&-", false}}) {
    SCOPED_TRACE(c.redirections);
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    const std::string cmd = "cd '" + f.path().string() + "' && HOME='" + f.path().string() + "' timeout 10 '" +
                            VELMAR_BINARY "' " + c.redirections;
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    if (c.screen_shown) {
      EXPECT_TRUE(read_file(f.path() / ".screen").ends_with(" >> End of input at the keyboard\r\n"));
      fs::remove(f.path() / ".screen");
    }
    EXPECT_EQ(names_in(f.path()), (std::set<std::string>{"ca533.rwl", "ORV.INI"}));
  }
}

// A data file that gives no series (the wrong layout chosen, every value a
// marker, no file at all) is a failure: no statistics of nothing, no
// companions, no new file, and the log says why.
TEST(NoSeries, EndsTheRunWithAFailure) {
  struct Case {
    const char* name;
    std::string replies;
    std::string from;
  };
  const Case cases[] = {
      {"EveryValueAMarker", "\nmarkers.rwl\n\n\nsel.cmp\n", "markers.rwl"},
      {"NoFileGiven", "\n\n\nsel.cmp\n", "the data file"},
      {"ReportWithoutPartSeven", "\nca533.rwl\n\nca533.rwl\nsel.cmp\n", "ca533.rwl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    write_file(f.path() / "markers.rwl", "ABC01    1900  -9999\r\nABC02    1900  -9999\r\n");
    Outcome r = f.run(c.replies + "\n\n\n");
    const std::string message = "No series could be read from " + c.from;
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_TRUE(r.screen.ends_with(" >> " + message + "\r\n")) << r.screen;
    EXPECT_EQ(r.screen.find("Time span"), std::string::npos);
    EXPECT_EQ(last_line(r.file("sel.LOG")), ">> Run ended: " + message + "; no new file was written");
    std::set<std::string> left = {"ca533.rwl", "markers.rwl", "ORV.INI", "sel.LOG"};
    EXPECT_EQ(r.names(), left);
  }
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
  EXPECT_NE(screen.find(" >> Cannot open a scratch file: Too many open files\r\n"), std::string::npos) << screen;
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

// However long the name, and in a folder, the letter that advances is the
// log name's last: the screen's field is 20 wide, the name is not.
TEST(LogName, TakenLongNamesAdvanceTheirLastLetter) {
  for (const std::string stem : {"site_ca533_sel", "averyverylongname", "out/a_thirty_character_name_xx"}) {
    SCOPED_TRACE(stem);
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    fs::create_directory(f.path() / "out");
    write_file(f.path() / (stem + ".LOG"), "first\r\n");
    Outcome r = f.run(through_files("ca533.rwl", stem + ".cmp") + "\n\n\n");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_EQ(r.file(stem + ".LOG"), "first\r\n");
    ASSERT_TRUE(r.exists(stem + ".LOH")) << r.screen;
    EXPECT_NE(r.file(stem + ".LOH").find("\r\nLog file of program run:     " + stem + ".LOH"), std::string::npos);
    EXPECT_NE(r.screen.find("Opening log file " + stem + ".LOH"), std::string::npos) << r.screen;
  }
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

// Twenty-six names taken: a failure, with the reason of the last one.
TEST(LogName, TwentySixTakenNamesStopTheRun) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  for (char c = 'A'; c <= 'Z'; ++c) write_file(f.path() / (std::string("S.LO") + c), "x");
  Outcome r = f.run(through_files("ca533.rwl", "S.DAT"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.screen.ends_with("\r\n >> No log file could be created; the last name tried was S.LOF\r\n"
                         " >> S.LOF: File exists\r\n"))
      << r.screen;
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(r.file(std::string("S.LO") + c), "x");
  EXPECT_FALSE(r.exists("S.DAT"));
}

// The log is named from the new file's own name and lies beside it, however
// long the name and whatever points its folders hold; the header's fields
// show a long name whole.
TEST(LogName, FromTheNewFilesOwnNameInItsFolder) {
  struct Case {
    const char* new_name;
    const char* log;
  };
  for (const Case c : {Case{"./x.cmp", "./x.LOG"}, Case{"a.b/x.cmp", "a.b/x.LOG"},
                       Case{"site_ca533_selection_of_2026.cmp", "site_ca533_selection_of_2026.LOG"}}) {
    SCOPED_TRACE(c.new_name);
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    fs::create_directory(f.path() / "a.b");
    Outcome r = f.run(through_files("ca533.rwl", c.new_name) + "\n\n\n");
    EXPECT_EQ(r.status, 0) << r.screen;
    ASSERT_TRUE(r.exists(c.log)) << r.screen;
    const std::string log = r.file(c.log);
    EXPECT_NE(log.find(std::string("\r\nNew file of selected series: ") + c.new_name +
                       (std::string(c.new_name).size() < 20 ? std::string(20 - std::string(c.new_name).size(), ' ')
                                                            : std::string()) +
                       "\r\nLog file of program run:     " + c.log),
              std::string::npos)
        << log.substr(0, 400);
    EXPECT_EQ(r.file(c.new_name), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  }
}

// Names are opened as typed: a blank inside is kept, and a name longer
// than 40 characters is not cut (its first 40 characters naming another
// file that exists must not lead there).
TEST(Names, AreOpenedAsTyped) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"), "my data.rwl");
  f.copy_in(test_data("co021.cmp"), "mydata.rwl");
  const std::string forty = "a_forty_character_name_of_a_new_file.cmp";  // 40 characters
  ASSERT_EQ(forty.size(), 40u);
  write_file(f.path() / forty, "precious\r\n");
  const std::string longer = forty + ".new";
  Outcome r = f.run(through_files("my data.rwl", longer) + "\n\n\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("Overwrite existing file?"), std::string::npos) << r.screen;
  EXPECT_EQ(r.file(forty), "precious\r\n");
  EXPECT_EQ(r.file(longer), read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  const std::string log = r.file("a_forty_character_name_of_a_new_file.LOG");
  EXPECT_NE(log.find("\r\nOriginal file of series:     my data.rwl         \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nNew file of selected series: " + longer + "\r\n"), std::string::npos) << log;
}

// Each refusal of a name says why, and a new-file name that overwriting
// cannot help is not offered for overwriting: another name is asked for.
TEST(Names, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::string replies;
    std::string shown;
  };
  const std::string ask_again = "\r\n  ... Name of NEW file to create => ";
  const Case cases[] = {
      {"MissingDataFile", "\nnone.rwl\n\n/\n",
       "Cannot open file none.rwl" + std::string(32, ' ') + "\r\n>> none.rwl: No such file or directory\r\n"},
      {"FolderAsDataFile", "\nsub\n\n/\n",
       "Cannot open file sub" + std::string(37, ' ') + "\r\n>> sub: Is a directory\r\n"},
      {"MissingFolder", through_files("ca533.rwl", "none/sel.cmp") + "/\n",
       "Cannot open new file none/sel.cmp     2\r\n>> none/sel.cmp: No such file or directory" + ask_again},
      {"FolderAsNewFile", through_files("ca533.rwl", "sub") + "/\n",
       "Cannot open new file sub     2\r\n>> sub: Is a directory" + ask_again},
      {"DanglingLink", through_files("ca533.rwl", "dangling") + "/\n",
       "Cannot open new file dangling     2\r\n>> dangling: File exists" + ask_again},
      {"ExistingFile", through_files("ca533.rwl", "ca533.txt") + "/\n",
       "Cannot open new file ca533.txt     2\r\n>> ca533.txt: File exists\r\n"
       "Overwrite existing file or give new file name\r\nOverwrite existing file?  <Y>/N => "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    f.copy_in(test_data("ca533.rwl"), "ca533.txt");
    fs::create_directory(f.path() / "sub");
    fs::create_symlink("nowhere", f.path() / "dangling");
    Outcome r = f.run(c.replies);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find(c.shown), std::string::npos) << r.screen;
    EXPECT_EQ(r.names(), (std::set<std::string>{"ca533.rwl", "ca533.txt", "ORV.INI", "sub", "dangling"}));
  }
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
  EXPECT_EQ(help.screen.rfind("Usage: velmar [--statistics computed] [--target-eps E]", 0), 0u) << help.screen;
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
