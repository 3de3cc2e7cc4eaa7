/*
 * Tests opening, rewinding, closing and deleting files by unit number, and the pause that runs a
 * typed command, with queued strings in place of a keyboard. A test gives its replies to
 * console(), calls OPENFL or a pause, then compares the caller's name field, the unit's state, the
 * captured screen and the files in the work folder. Replies are used up in order, so a question
 * added to the dialogue or dropped from it shifts the replies after it. Typed names are relative
 * and resolve because the fixture makes the work folder current. Calling console() again replaces
 * the console and clears the screen text, but files on disk stay until the test ends.
 */
#include "terminal/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "console_fixture.hpp"
#include "files/stop.hpp"
#include "terminal/reply.hpp"

using namespace velmar::console;
using velmar::console::testing::ConsoleTest;

namespace {

// The units as the program numbers its files.
constexpr int kDataUnit = 1;
// The number is also spelled out in expected screen text such as "UNIT 2? ", so it cannot be
// changed here alone.
constexpr int kNewUnit = 2;
constexpr int kReportUnit = 3;

// Begins with the CR LF that ends the heading line and has none at its end. Typed replies are not
// echoed to the captured screen, so the program's next output follows the arrow directly.
const std::string kInputQuestion = "\r\n ... Name of EXISTING INPUT file => ";
const std::string kPause = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";

// Reads from where the file stands, not from its start, and leaves it at its end. Rewind first if
// the file has been read or written since it was opened.
std::vector<std::string> all_lines(LineFile& f) {
  std::vector<std::string> out;
  std::string line;
  while (f.read_line(line)) out.push_back(line);
  return out;
}

// Counts direct children without descending into folders. The empty braces become a
// default-constructed directory_iterator, which is the end of the range.
std::size_t entries(const std::filesystem::path& p) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(p), {}));
}

class Openfl : public ConsoleTest {};

TEST_F(Openfl, RewindAndStepBackOnACrLfFile) {
  put_file(work_ / "a.txt", "one\r\ntwo\r\nthree\r\n");
  Console& con = console("a.txt\n");
  std::string name(20, ' ');
  OPENFL(con, 3, name, 0, "?NReport");
  LineFile& f = con.file(3);
  std::string line;
  ASSERT_TRUE(f.read_line(line));
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "two");
  // Two lines have been read, so the file stands before "three". One step back puts it before
  // "two", and the next read must give "two" again without its CR.
  f.back();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "two");
  OPENFL(con, 3, name, 0, ">R");
  EXPECT_EQ(all_lines(con.file(3)), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(Openfl, CloseKeepsAFileAndDeleteRemovesIt) {
  put_file(work_ / "keep.txt", "x\r\n");
  put_file(work_ / "gone.txt", "y\r\n");
  Console& con = console("keep.txt\ngone.txt\n");
  std::string name(20, ' ');
  OPENFL(con, 1, name, 0, "?NKept");
  OPENFL(con, 2, name, 0, "?NGone");
  OPENFL(con, 1, name, 0, ">C");
  OPENFL(con, 2, name, 0, ">D");
  // Close and delete both empty the unit, so the difference between them shows on disk alone.
  EXPECT_EQ(con.unit(1).file, nullptr);
  EXPECT_EQ(con.unit(2).file, nullptr);
  EXPECT_TRUE(std::filesystem::exists(work_ / "keep.txt"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "gone.txt"));
  // Actions on units that hold nothing are ignored.
  OPENFL(con, 5, name, 0, ">R");
  OPENFL(con, 5, name, 0, ">C");
  OPENFL(con, 5, name, 0, ">D");
  OPENFL(con, 5, name, 0, ">X");
  // Looks at the unit itself and not at con.file(5), because file() on a unit never opened tries
  // to connect a scratch file, as the descriptor test below relies on.
  EXPECT_EQ(con.unit(5).file, nullptr);
}

TEST_F(Openfl, ScratchFilesLeaveNothingBehind) {
  Console& con = console("");
  std::string name(20, ' ');
  OPENFL(con, kReplyScratchUnit, name, 0, "*S");
  LineFile& f = con.file(kReplyScratchUnit);
  EXPECT_TRUE(f.is_scratch());
  write(f, "A", "12");
  // The reference f from before the rewind is read after it, so >R has to reposition the same
  // LineFile and not put another in its place.
  OPENFL(con, kReplyScratchUnit, name, 0, ">R");
  EXPECT_EQ(all_lines(f), std::vector<std::string>{"12"});
  OPENFL(con, kReplyScratchUnit, name, 0, ">D");
  EXPECT_EQ(con.unit(kReplyScratchUnit).file, nullptr);
  EXPECT_EQ(entries(work_), 0u);
  EXPECT_EQ(screen(), "");
}

TEST_F(Openfl, MissingFileThenAGoodOne) {
  put_file(work_ / "good.txt", "data\r\n");
  // The empty second line answers the pause that follows the failed open; good.txt then answers
  // the repeated question.
  Console& con = console("nofile\n\ngood.txt\n");
  // Filled with # so that any part of the field left unwritten would show in the comparison.
  std::string name(20, '#');
  OPENFL(con, 3, name, 0, "?NOriginal series");
  EXPECT_EQ(name, "good.txt            ");
  // The name in the error line is padded to 40 columns: "nofile" has 6 characters, hence 34
  // blanks.
  EXPECT_EQ(screen(), "\r\nOriginal series" + kInputQuestion + "Cannot open file nofile" + std::string(34, ' ') +
                          "\r\n>> nofile: No such file or directory\r\n" + kPause + "\r\nOriginal series" +
                          kInputQuestion);
  EXPECT_EQ(all_lines(con.file(3)), std::vector<std::string>{"data"});
}

// POSIX lets a folder be opened for reading, so a successful open alone does not prove that the
// name is a file. The folder must be refused like a missing name, with the same pause before the
// question returns.
TEST_F(Openfl, FolderIsNotAnExistingFile) {
  std::filesystem::create_directory(work_ / "sub");
  put_file(work_ / "good.txt", "data\r\n");
  Console& con = console("sub\n\ngood.txt\n");
  std::string name(20, ' ');
  OPENFL(con, 3, name, 0, "?N");
  EXPECT_NE(screen().find("Cannot open file sub"), std::string::npos);
  EXPECT_EQ(name, "good.txt            ");
}

// Names as typed: the blank inside is kept (MYFILE.DAT is another file),
// and the caller's field holds a longer name whole; a short one after it
// is padded to the field's own length again.
TEST_F(Openfl, BlankInsideANameAndALongReply) {
  // A decoy: if the blank were dropped from the typed name, this file would open and the read
  // below would give "other" instead of "m".
  put_file(work_ / "MYFILE.DAT", "other\r\n");
  put_file(work_ / "MY FILE.DAT", "m\r\n");
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz_abcdefghijklmnopqrstuvwxyz.txt";  // 57 characters
  put_file(work_ / long_name, "l\r\n");
  Console& con = console("MY FILE.DAT\n" + long_name + "\n");
  std::string name(20, ' ');
  OPENFL(con, 1, name, 0, "?N");
  EXPECT_EQ(name, "MY FILE.DAT         ");
  EXPECT_EQ(all_lines(con.file(1)), std::vector<std::string>{"m"});
  OPENFL(con, 3, name, 0, "?N");
  EXPECT_EQ(name, long_name);
  EXPECT_EQ(all_lines(con.file(3)), std::vector<std::string>{"l"});
}

TEST_F(Openfl, EmptyReplyConnectsAnEmptyScratchFile) {
  for (const char* action : {"?N", "?O"}) {
    Console& con = console("\n");
    bool dialogue_ran = false;
    // Records whether the format dialogue runs. A scratch file connected for an empty reply has no
    // data whose format could be asked about, so it must not.
    con.format_dialog = [&](Console&, int) { dialogue_ran = true; };
    std::string name = "previous name       ";
    OPENFL(con, 3, name, 0, action);
    EXPECT_EQ(name, std::string(20, ' ')) << action;
    EXPECT_TRUE(con.file(3).is_scratch()) << action;
    EXPECT_TRUE(all_lines(con.file(3)).empty()) << action;
    EXPECT_FALSE(dialogue_ran) << action;
    EXPECT_EQ(screen().find("Cannot"), std::string::npos) << action;
  }
  // The second console still has its scratch file connected at this point, so the count shows that
  // such a file has no entry in the work folder even while open.
  EXPECT_EQ(entries(work_), 0u);
}

// A new file with no name would leave its log and companions under the
// hidden name ".LOG": a blank reply is asked for again, as a blank name
// after the overwrite question is. A reply that starts with a blank would
// connect no file at all, and the run would end as if it had written one.
TEST_F(Openfl, BlankNewFileReplyIsAskedForAgain) {
  // Three refused replies: empty, all blanks, and a name after a blank. The empty line queued next
  // is refused in its turn, so the question must appear twice before later.txt is accepted.
  for (const char* reply : {"\n", "   \n", " sel.cmp\n"}) {
    Console& con = console(std::string(reply) + "\nlater.txt\n");
    std::string name = "previous name       ";
    OPENFL(con, kNewUnit, name, 0, "?LSelected series");
    const std::string ask = "File name missing or blank - please enter file name\r\nUNIT 2? ";
    const std::string s = screen();
    const auto first = s.find(ask);
    ASSERT_NE(first, std::string::npos) << s;
    EXPECT_NE(s.find(ask, first + ask.size()), std::string::npos) << s;  // and again after the blank line
    EXPECT_FALSE(con.file(kNewUnit).is_scratch());
    EXPECT_TRUE(std::filesystem::exists(work_ / "later.txt"));
    EXPECT_EQ(name, "later.txt           ");
    // The work folder outlives the pass. If later.txt stayed, the next pass would meet the
    // overwrite question, for which no reply is queued.
    OPENFL(con, kNewUnit, name, 0, ">D");
  }
}

TEST_F(Openfl, LeadingBlankMeansNoFile) {
  // The file exists under the trimmed name, so trimming the reply would connect it and the scratch
  // check below would fail.
  put_file(work_ / "a.txt", "x\r\n");
  Console& con = console(" a.txt\n");
  std::string name(20, ' ');
  OPENFL(con, 3, name, 0, "?N");
  EXPECT_EQ(name, " a.txt              ");
  EXPECT_TRUE(con.file(3).is_scratch());
}

TEST_F(Openfl, DataFileGoesThroughTheFormatDialogue) {
  put_file(work_ / "first.rwl", "1\r\n");
  put_file(work_ / "second.rwl", "2\r\n");
  Console& con = console("first.rwl\nsecond.rwl\n");
  // A code left from earlier use of the unit. It must be back to blank before the dialogue sees
  // it.
  con.unit(kDataUnit).format_code = 'T';
  std::vector<char> codes_on_entry;
  con.format_dialog = [&](Console& c, int unit) {
    EXPECT_EQ(unit, kDataUnit);
    codes_on_entry.push_back(c.unit(unit).format_code);
    // The backslash sends OPENFL back to ask for another file; C on the second pass accepts it.
    // The expected codes on entry are both blank, so the backslash must not carry over into the
    // second pass either.
    c.unit(unit).format_code = codes_on_entry.size() == 1 ? '\\' : 'C';
  };
  std::string name(20, ' ');
  OPENFL(con, kDataUnit, name, 0, "?OOriginal series");
  EXPECT_EQ(codes_on_entry, (std::vector<char>{' ', ' '}));
  EXPECT_EQ(con.unit(kDataUnit).format_code, 'C');
  EXPECT_EQ(name, "second.rwl          ");
  EXPECT_EQ(all_lines(con.file(kDataUnit)), std::vector<std::string>{"2"});
  const std::string file_line = "\r\n" + std::string(15, ' ') + "file ";
  // The file line pads the name to 40 columns: 9 characters and 31 blanks for first.rwl, 10 and 30
  // for second.rwl.
  EXPECT_EQ(screen(), "\r\nOriginal series" + kInputQuestion + file_line + "first.rwl" + std::string(31, ' ') +
                          "\r\n\r\nOriginal series" + kInputQuestion + file_line + "second.rwl" + std::string(30, ' '));
}

TEST_F(Openfl, NewFileIsCreated) {
  Console& con = console("new.txt\n");
  std::string name(20, ' ');
  OPENFL(con, kNewUnit, name, 0, "?LSelected series");
  EXPECT_EQ(screen(), "\r\nSelected series\r\n ... Name  of  NEW  OUTPUT  file => ");
  write(con.file(kNewUnit), "A", "line");
  OPENFL(con, kNewUnit, name, 0, ">C");
  // Compared after >C, because output may be held in memory until the file is closed. The record
  // was written without a line end, and the file must have CR LF.
  EXPECT_EQ(file_bytes(work_ / "new.txt"), "line\r\n");
}

struct OverwriteCase {
  // Also becomes the suffix of the test's name, so it must be unique in the list and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  const char* replies;
  std::string out_after;        // bytes of out.txt after writing "new"
  const char* other;            // second file expected, or nullptr
  const char* name_field;       // the caller's field names the file written
  const char* also_shown = "";  // a further piece of the screen
};

class Overwrite : public ConsoleTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, AsksBeforeReplacing) {
  const OverwriteCase& c = GetParam();
  put_file(work_ / "out.txt", "old\r\n");
  put_file(work_ / "taken.txt", "kept\r\n");
  Console& con = console(c.replies);
  std::string name(20, ' ');
  OPENFL(con, kNewUnit, name, 0, "?LSelected series");
  write(con.file(kNewUnit), "A", "new");
  OPENFL(con, kNewUnit, name, 0, ">C");
  EXPECT_EQ(name, c.name_field);
  EXPECT_EQ(file_bytes(work_ / "out.txt"), c.out_after);
  // taken.txt may change only in the case that ends by overwriting it. Elsewhere it must keep its
  // old bytes, even after being typed and then declined with N.
  EXPECT_EQ(file_bytes(work_ / "taken.txt"), c.other && std::string(c.other) == "taken.txt" ? "new\r\n" : "kept\r\n");
  if (c.other) {
    EXPECT_EQ(file_bytes(work_ / c.other), "new\r\n");
  }
  // Each case types out.txt first and that file exists, so this refusal appears whatever the later
  // replies are.
  EXPECT_NE(screen().find("Cannot open new file out.txt     2\r\n"
                          ">> out.txt: File exists\r\n"
                          "Overwrite existing file or give new file name\r\n"
                          "Overwrite existing file?  <Y>/N => "),
            std::string::npos);
  EXPECT_NE(screen().find(c.also_shown), std::string::npos) << screen();
}

// The replies read as a dialogue. In NThenTakenNameThenN, out.txt is refused and N keeps it,
// taken.txt is refused and N keeps it too, and third.txt is created. Y and N count in either
// letter case, and an empty line means Y.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overwrite,
    ::testing::Values(OverwriteCase{"Enter", "out.txt\n\n", "new\r\n", nullptr, "out.txt             "},
                      OverwriteCase{"Y", "out.txt\ny\n", "new\r\n", nullptr, "out.txt             "},
                      OverwriteCase{"NThenNewName", "out.txt\nn\nother file.txt\n", "old\r\n", "other file.txt",
                                    "other file.txt      "},
                      // A second name that exists is offered for overwriting too.
                      OverwriteCase{"NThenTakenNameThenY", "out.txt\nn\ntaken.txt\ny\n", "old\r\n", "taken.txt",
                                    "taken.txt           ",
                                    "<Y>/N =>   ... Name of NEW file to create => "
                                    "Cannot open new file taken.txt     2\r\n"
                                    ">> taken.txt: File exists\r\n"
                                    "Overwrite existing file or give new file name\r\n"
                                    "Overwrite existing file?  <Y>/N => "},
                      OverwriteCase{"NThenTakenNameThenN", "out.txt\nN\ntaken.txt\nN\nthird.txt\n", "old\r\n",
                                    "third.txt", "third.txt           "}),
    [](const ::testing::TestParamInfo<OverwriteCase>& p) { return p.param.name; });

TEST_F(Openfl, BlankNewNameIsAskedForAtTheTerminal) {
  put_file(work_ / "out.txt", "old\r\n");
  // After n, the empty line leaves the new name blank and brings up the terminal question. The
  // line of three blanks is refused there, and later.txt ends the dialogue.
  Console& con = console("out.txt\nn\n\n   \nlater.txt\n");
  std::string name(20, ' ');
  OPENFL(con, kNewUnit, name, 0, "?L");
  const std::string ask = "File name missing or blank - please enter file name\r\nUNIT 2? ";
  const std::string s = screen();
  const auto first = s.find(ask);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(s.find(ask, first + ask.size()), std::string::npos);  // asked again after the blank line
  EXPECT_TRUE(std::filesystem::exists(work_ / "later.txt"));
  EXPECT_EQ(file_bytes(work_ / "out.txt"), "old\r\n");
  EXPECT_EQ(name, "later.txt           ");
}

TEST_F(Openfl, BlankNewNameTakesAnUnusedArgumentFirst) {
  put_file(work_ / "out.txt", "old\r\n");
  put_file(work_ / "b.txt", "old b\r\n");
  // The first call uses three replies, its blank name being filled by arg.txt. The second uses
  // seven: out.txt, n and a blank lead to the terminal question, b.txt given there exists too, and
  // n and another blank lead back to it for typed.txt.
  Console& con = console("out.txt\nn\n\nout.txt\nn\n\nb.txt\nn\n\ntyped.txt\n");
  con.args = {"arg.txt"};
  std::string name(20, ' ');
  OPENFL(con, kNewUnit, name, 0, "?L");
  EXPECT_TRUE(std::filesystem::exists(work_ / "arg.txt"));
  // Checked before the second call, which has no argument left to take and asks at the terminal on
  // the same captured screen.
  EXPECT_EQ(screen().find("File name missing"), std::string::npos);
  EXPECT_EQ(con.next_arg, 1u);
  // Once taken, the argument is not taken again.
  OPENFL(con, 3, name, 0, "?L");
  EXPECT_EQ(file_bytes(work_ / "b.txt"), "old b\r\n");
  EXPECT_TRUE(std::filesystem::exists(work_ / "typed.txt"));
}

TEST_F(Openfl, SlashAtTheQuestionStops) {
  Console& con = console("/\n");
  std::string name(20, ' ');
  // A lone slash ends the run by an exception instead of being taken as a path, and OPENFL has to
  // let it pass.
  EXPECT_THROW(OPENFL(con, 1, name, 0, "?O"), Stop);
}

class Pause : public ConsoleTest {};

TEST_F(Pause, RunsTheLineThroughTheShellAndWaits) {
  // The backquote makes ASKRPL pause, the second line goes to the shell, and ok answers the
  // repeated question. The two blanks inside the quotes must reach the shell unchanged.
  Console& con = console("`\nprintf '%s' \"a  b\" > made.txt   \t\nok\n");
  std::string reply(2, ' ');
  ASKRPL(con, "Q", reply);
  EXPECT_EQ(reply, "OK");
  // Read straight after ASKRPL returns, so the command must have finished by then, not merely
  // started.
  EXPECT_EQ(file_bytes(work_ / "made.txt"), "a  b");
  EXPECT_EQ(screen(), "Q => " + kPause + "Q => ");
}

TEST_F(Pause, ComspecGetsSlashCAndTheLineAsOneArgument) {
  const auto script = dir_ / "comspec.sh";
  // Puts brackets around each argument, so a line split at its blanks, an expanded star or a
  // semicolon acted on by a shell would be visible in args.txt.
  put_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n");
  ::chmod(script.c_str(), 0755);
  const std::string comspec = script.string();
  Console& con = console("dir *.txt; x\n");
  // Returns a pointer into comspec, which therefore has to outlive the pause.
  con.getenv = [&](const char* var) -> const char* {
    return std::string(var) == "COMSPEC" ? comspec.c_str() : nullptr;
  };
  command_pause(con);
  EXPECT_EQ(file_bytes(work_ / "args.txt"), "[/c][dir *.txt; x]");
}

TEST_F(Pause, ComspecThatCannotStartFallsBackToTheShell) {
  Console& con = console("touch fallback.txt\n");
  con.getenv = [](const char*) -> const char* { return "/no/such/interpreter"; };
  command_pause(con);
  EXPECT_TRUE(std::filesystem::exists(work_ / "fallback.txt"));
}

TEST_F(Pause, BlankOrOneCharacterRunsNothing) {
  const auto script = dir_ / "comspec.sh";
  put_file(script, "#!/bin/sh\ntouch ran.txt\n");
  ::chmod(script.c_str(), 0755);
  const std::string comspec = script.string();
  Console& con = console("\nx\n    \n");
  con.getenv = [&](const char*) -> const char* { return comspec.c_str(); };
  // One pause for each queued line: empty, one character, four blanks. The script would leave
  // ran.txt whatever its arguments, so its absence shows that none was run.
  for (int k = 0; k < 3; ++k) command_pause(con);
  EXPECT_FALSE(std::filesystem::exists(work_ / "ran.txt"));
}

TEST_F(Pause, EndsAnOpenLineFirst) {
  Console& con = console("\n");
  // The leading blank is carriage control and is not shown. The record leaves its line open, so
  // the pause has to send CR LF before its own text.
  write(con.screen, "A", " text");
  command_pause(con);
  EXPECT_EQ(screen(), "text\r\n" + kPause);
}

// With no file descriptor left, no scratch file can be opened.
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // dup returns the lowest free number. With 0 to 4 in use that is 5, and a limit of 5 allows
    // numbers up to 4, so the next open fails while open descriptors go on working.
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit low = saved_;
    // Only the soft limit is lowered. The hard limit keeps its saved value, so the destructor can
    // raise the soft one again without privileges.
    low.rlim_cur = static_cast<rlim_t>(lowest);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(Openfl, ScratchFileThatCannotOpenIsAnErrorReportNotAStop) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
  // Three routes to a scratch file: asked for outright, put in place of an empty reply, and made
  // by file() on a unit never opened. They must fail alike.
  const std::vector<std::pair<const char*, std::function<void(Console&)>>> ways = {
      {"*S",
       [](Console& con) {
         std::string name(20, ' ');
         OPENFL(con, kReplyScratchUnit, name, 0, "*S");
       }},
      {"empty reply",
       [](Console& con) {
         std::string name(20, ' ');
         OPENFL(con, kReportUnit, name, 0, "?N");
       }},
      {"unit never opened", [](Console& con) { con.file(kDataUnit); }},
  };
  for (const auto& [way, open] : ways) {
    Console& con = console("\n");
    bool stopped = false, failed = false;
    std::string message;
    {
      // Lives in an inner block so that the limit is restored before the checks run, since
      // reporting a failure may itself need a descriptor.
      NoFreeDescriptor none;
      try {
        open(con);
      } catch (const Stop&) {
        stopped = true;
      } catch (const Failure& f) {
        failed = true;
        message = f.message;
      }
    }
    EXPECT_FALSE(stopped) << way;
    EXPECT_TRUE(failed) << way;
    // The part after the colon is the system's text for EMFILE, the error for a process at its own
    // descriptor limit.
    EXPECT_EQ(message, " >> Cannot open a scratch file: Too many open files") << way;
  }
}

}  // namespace
