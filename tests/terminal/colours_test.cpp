/*
 * Checks how SCRNLN writes centred lines, rules and screen clears, and how COLORS finds, reads,
 * asks for and stores the screen colours. COLORS with 'I' loads ORV.INI from the home folder or
 * else the current one, and writes a file with colours off when neither gives a usable record;
 * with a blank it asks for a colour code and stores the choice. Both work through con.colours,
 * whose text, typing and restore entries hold a carriage control character followed by an escape
 * sequence. The tests compare those entries, the captured screen and the exact bytes left in the
 * two folders.
 */
#include "terminal/colours.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "console_fixture.hpp"
#include "terminal/reply.hpp"

using namespace velmar::console;
using velmar::console::testing::ConsoleTest;
using velmar::console::testing::esc;

namespace {

// The record that stands for colours off: P and nine NULs where the digits would be. The NULs are
// added by count because a plain literal would end at the first one.
const std::string kNineNuls = "P" + std::string(9, '\0') + "\r\n";

class Scrnln : public ConsoleTest {};

// The blanks before the text are half of what 80 columns leave, less one for carriage control: (80
// - 3) / 2 = 38 gives 37 for ABC. The second text is measured without its outer blanks, as 2
// characters, which gives 38.
TEST_F(Scrnln, CentresTheTextWithoutItsBlanks) {
  Console& con = console("");
  SCRNLN(con, "ABC", "__");
  EXPECT_EQ(screen(), std::string(37, ' ') + "ABC");
  Console& again = console("");
  SCRNLN(again, "   AB   ", "__");
  EXPECT_EQ(screen(), std::string(38, ' ') + "AB");
}

TEST_F(Scrnln, BlankOrOneCharacterTextWritesNoLine) {
  for (const char* text : {" ", "   X  "}) {
    Console& con = console("");
    SCRNLN(con, text, "__");
    EXPECT_EQ(screen(), "") << text;
    EXPECT_FALSE(con.screen.line_open());
  }
}

TEST_F(Scrnln, LongTextStartsInColumnOne) {
  Console& con = console("");
  const std::string text(85, 'x');
  SCRNLN(con, text, "__");
  EXPECT_EQ(screen(), text);
}

// With Z the text is not shown; the two rule characters are repeated 39 times to fill 78 columns,
// and the | adds the line end after them.
TEST_F(Scrnln, RuleThenBlankLine) {
  Console& con = console("");
  con.colours.rule = {char(174), char(175)};
  SCRNLN(con, "ignored text", "Z|");
  std::string rule;
  for (int k = 0; k < 39; ++k) rule += "\u00ab\u00bb";
  EXPECT_EQ(screen(), rule + "\r\n");
}

// The + that opens the text entry is carriage control for staying on the same line, so it reaches
// the screen as a bare carriage return before the colour, clear and home sequences. The Z then
// puts the rule on the next line.
TEST_F(Scrnln, ClearScreenInTheTextColours) {
  Console& con = console("");
  con.colours.text = "+" + esc("[0;37;44m");
  con.colours.rule = {char(240), char(240)};
  SCRNLN(con, " ", "BZ");
  std::string rule;
  for (int k = 0; k < 78; ++k) rule += "\u2261";
  EXPECT_EQ(screen(), "\r" + esc("[0;37;44m") + esc("[2J") + esc("[H") + "\r\n" + rule);
}

// With colours off no escape may be sent, so B writes a line end in place of the clear and the
// earlier text stays on the screen.
TEST_F(Scrnln, ClearScreenWithColoursOffIsANewLine) {
  Console& con = console("");
  write(con.screen, "A", " before");
  SCRNLN(con, " ", "B_");
  SCRNLN(con, "Title here", "|_");
  EXPECT_EQ(screen(), "before\r\n\r\n\r\n" + std::string(34, ' ') + "Title here");
}

class Colors : public ConsoleTest {};

TEST_F(Colors, FirstRunCreatesAColourFileWithColoursOff) {
  Console& con = console("");
  COLORS(con, 'I');
  EXPECT_FALSE(ColourRecord::on(con.colours.text));
  EXPECT_FALSE(ColourRecord::on(con.colours.typing));
  EXPECT_FALSE(ColourRecord::on(con.colours.restore));
  EXPECT_EQ(screen(), "");  // a one-blank record only
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), kNineNuls);
  EXPECT_FALSE(std::filesystem::exists(work_ / "ORV.INI"));
}

TEST_F(Colors, WithoutHomeTheCurrentFolderIsUsed) {
  Console& con = console("");
  con.colour_dirs_home.clear();
  COLORS(con, 'I');
  EXPECT_EQ(file_bytes(work_ / "ORV.INI"), kNineNuls);

  // A home folder that does not exist must also lead to the current folder. The file from the
  // first half is removed below, or it would satisfy the last check by itself.
  Console& unwritable = console("");
  unwritable.colour_dirs_home = (dir_ / "missing").string();
  std::filesystem::remove(work_ / "ORV.INI");
  COLORS(unwritable, 'I');
  EXPECT_EQ(file_bytes(work_ / "ORV.INI"), kNineNuls);
}

// A P record holds three groups of three digits, for text, typing and restore. The digits a, b and
// c become [a;3b;4cm, so 131 gives [1;33;41m, 171 gives [1;37;41m and 070 gives [0;37;40m. The
// extra line is there to show that loading does not write the file again.
TEST_F(Colors, ReadableFileGivesItsColoursAndStaysUnchanged) {
  const std::string stored = "P131171070\r\nextra\r\n";
  put_file(home_ / "ORV.INI", stored);
  Console& con = console("");
  COLORS(con, 'I');
  EXPECT_EQ(con.colours.text, "+" + esc("[1;33;41m"));
  EXPECT_EQ(con.colours.typing, " " + esc("[1;37;41m"));
  EXPECT_EQ(con.colours.restore, "+" + esc("[0;37;40m"));
  EXPECT_EQ(screen(), "\r" + esc("[1;33;41m") + esc("[2J") + esc("[H"));
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), stored);
}

TEST_F(Colors, HomeFileComesBeforeTheCurrentFolder) {
  put_file(home_ / "ORV.INI", "P034134070\r\n");
  put_file(work_ / "ORV.INI", "P131171070\r\n");
  Console& con = console("");
  COLORS(con, 'I');
  EXPECT_EQ(con.colours.text, "+" + esc("[0;33;44m"));
}

// What a full disk leaves, and what is not a file at all: both count as no
// colour file, and the colour file is written again as at a first run.
TEST_F(Colors, EmptyFileOrFifoCountsAsAbsent) {
  put_file(home_ / "ORV.INI", "");
  Console& con = console("");
  COLORS(con, 'I');
  EXPECT_FALSE(ColourRecord::on(con.colours.text));
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), kNineNuls);

  // Here the current folder has a good file, so the search must go on to it and leave the FIFO in
  // place.
  std::filesystem::remove(home_ / "ORV.INI");
  ASSERT_EQ(::mkfifo((home_ / "ORV.INI").c_str(), 0600), 0);
  put_file(work_ / "ORV.INI", "P131171070\r\n");
  Console& fifo = console("");
  COLORS(fifo, 'I');  // a FIFO with no writer would block a plain open
  EXPECT_EQ(fifo.colours.text, "+" + esc("[1;33;41m"));
  EXPECT_TRUE(std::filesystem::is_fifo(home_ / "ORV.INI"));
}

// A size limit below one record: the write fails, and neither an empty or
// partial colour file nor a temporary is left to spoil the next run; the
// file there was stays as it was.
TEST_F(Colors, FileThatCannotBeWrittenWholeKeepsThePreviousOne) {
  for (const std::string& previous : {std::string(), std::string("P171134070\r\n")}) {
    SCOPED_TRACE(previous);
    std::filesystem::remove(home_ / "ORV.INI");
    if (!previous.empty()) put_file(home_ / "ORV.INI", previous);
    Console& con = console("S\n");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Four bytes are fewer than the 12 of a record. Only the soft limit is lowered, because a
    // process without privileges could not raise the hard limit again.
    tiny.rlim_cur = 4;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that COLORS can handle, so this must come before the limit is
    // lowered.
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    COLORS(con, ' ');
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old);
    // The choice holds for this run even though it could not be stored.
    EXPECT_EQ(con.colours.text, "+" + esc("[1;33;41m"));
    EXPECT_EQ(std::filesystem::exists(home_ / "ORV.INI"), !previous.empty());
    if (!previous.empty()) {
      EXPECT_EQ(file_bytes(home_ / "ORV.INI"), previous);
    }
    // Counting the folder's entries also catches a temporary file left under some other name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_), {}), previous.empty() ? 0 : 1);
  }
}

// A cut or malformed record (a write cut short, a hand edit) would send
// broken escapes for ever: the file counts as absent and is written again.
TEST_F(Colors, CutOrMalformedRecordCountsAsAbsentAndIsRepaired) {
  // In turn: an S record without its sequence, a P record cut after four digits, a letter among
  // the digits, three NULs instead of nine, and a sequence cut before its m. The fourth needs its
  // length given because it contains NULs.
  for (const std::string& bytes : {std::string("S+\r\n"), std::string("P1311"), std::string("P13117107x\r\n"),
                                   std::string("P\0\0\0", 4), std::string("X+#[0;37;4\r\n")}) {
    SCOPED_TRACE(bytes);
    put_file(home_ / "ORV.INI", bytes);
    Console& con = console("");
    COLORS(con, 'I');
    EXPECT_FALSE(ColourRecord::on(con.colours.text));
    EXPECT_EQ(file_bytes(home_ / "ORV.INI"), kNineNuls);
  }
}

// The colour file is never one of the run's files, however it is reached
// (here through a hard link): the choice goes to the next place, or nowhere.
TEST_F(Colors, NeverWrittenOverAFileOfTheRun) {
  put_file(home_ / "ORV.INI", "data\r\n");
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the current folder's ORV.INI is the same file" : "another one");
    // The first pass leaves a file here, and create_hard_link fails when the name exists.
    std::filesystem::remove(work_ / "ORV.INI");
    // The link gives the open file a second path, so comparing paths would not show that both are
    // the same file.
    if (linked) std::filesystem::create_hard_link(home_ / "ORV.INI", work_ / "ORV.INI");
    Console& con = console("S\n");
    con.unit(1).file = LineFile::open_existing((home_ / "ORV.INI").string());
    COLORS(con, ' ');
    EXPECT_EQ(file_bytes(home_ / "ORV.INI"), "data\r\n");
    // Unlinked, the choice goes to the current folder; linked, both places are the run's own file
    // and nothing is stored.
    EXPECT_EQ(file_bytes(work_ / "ORV.INI"), linked ? "data\r\n" : "P131171070\r\n");
  }
}

// name becomes the test's suffix, so it must be unique and made of letters and digits. The other
// fields are std::string because some of them contain NULs.
struct FileCase {
  const char* name;
  std::string bytes;
  std::string text, typing, restore;
};

class ColourFile : public ConsoleTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ColourFile, Records) {
  const FileCase& c = GetParam();
  put_file(home_ / "ORV.INI", c.bytes);
  Console& con = console("");
  COLORS(con, 'I');
  EXPECT_EQ(con.colours.text, c.text);
  EXPECT_EQ(con.colours.typing, c.typing);
  EXPECT_EQ(con.colours.restore, c.restore);
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), c.bytes);
}

// What COLORS sets when the records name no colours; as a P record they would read 074134070.
const std::string kDefText = "+" + esc("[0;37;44m"), kDefTyping = " " + esc("[1;33;44m"),
                  kDefRestore = "+" + esc("[0;37;40m");

// S sets the text entry, T the typing entry and X the restore entry, while P sets all three, so a
// later P replaces an earlier S. Records that start with # change nothing. In the NUL case each
// digit's place holds a NUL, and so does the carriage control character, which is what turns the
// entry off. Each file counts as readable, so the test also expects its bytes unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ColourFile,
                         ::testing::Values(
                             // The P record rebuilds what the S record set.
                             FileCase{"SThenP", "S?[1;32;40m\r\nP131171070\r\n", "+" + esc("[1;33;41m"),
                                      " " + esc("[1;37;41m"), kDefRestore},
                             // Fields given in full get the escape character in their second place.
                             FileCase{"STX", "S+#[1;32;40m\r\nT #[1;33;40m\nX+#[0;37;40m\r\n", "+" + esc("[1;32;40m"),
                                      " " + esc("[1;33;40m"), "+" + esc("[0;37;40m")},
                             // Only the first three records are read.
                             FileCase{"FourthIgnored", "#\r\n#\r\n#\r\nP131171070\r\n", kDefText, kDefTyping,
                                      kDefRestore},
                             FileCase{"NulsSwitchOff", kNineNuls, std::string("\0\x1b[\0;3\0;4\0m", 11),
                                      std::string("\0\x1b[\0;3\0;4\0m", 11), std::string("\0\x1b[\0;3\0;4\0m", 11)},
                             // A single empty record is still a record.
                             FileCase{"EmptyLine", "\r\n", kDefText, kDefTyping, kDefRestore}),
                         [](const ::testing::TestParamInfo<FileCase>& p) { return p.param.name; });

struct DialogueCase {
  const char* typed;
  std::string text, typing;
  std::string stored;
};

class ColourDialogue : public ConsoleTest, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(ColourDialogue, ChoiceIsStored) {
  const DialogueCase& c = GetParam();
  put_file(home_ / "ORV.INI", "before\r\n");
  Console& con = console(std::string(c.typed) + "\n");
  COLORS(con, ' ');
  EXPECT_EQ(con.colours.text, c.text) << c.typed;
  EXPECT_EQ(con.colours.typing, c.typing) << c.typed;
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), c.stored) << c.typed;
}

// The default text entry with a NUL as its first character: off, but with its digits kept, unlike
// an entry loaded from nine NULs. The length is given because the literal starts with a NUL.
const std::string kOff = std::string("\0\x1b[0;37;44m", 11);

// Small letters are accepted. The stored digits follow from the entries: for T, [0;30;47m gives
// 007 and [0;34;47m gives 047. A | takes the defaults and leaves the file alone, whereas an empty
// reply or x switches the colours off and stores the nine NULs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourDialogue,
    ::testing::Values(DialogueCase{"s", "+" + esc("[1;33;41m"), " " + esc("[1;37;41m"), "P131171070\r\n"},
                      DialogueCase{"T", "+" + esc("[0;30;47m"), " " + esc("[0;34;47m"), "P007047070\r\n"},
                      DialogueCase{"q", kDefText, kDefTyping, "P074134070\r\n"},
                      DialogueCase{"|", kDefText, kDefTyping, "before\r\n"},
                      DialogueCase{"", kOff, std::string("\0\x1b[1;33;44m", 11), kNineNuls},
                      DialogueCase{"x", kOff, std::string("\0\x1b[1;33;44m", 11), kNineNuls}));

TEST_F(Colors, DialogueShowsTheListAndClearsInTheChosenColours) {
  Console& con = console("S\n");
  COLORS(con, ' ');
  const std::string s = screen();
  const std::string head = "\r\n" + std::string(4, ' ') + "SCREEN COLORS: CODE  NAME    TEXT    SCREEN  TYPING\r\n" +
                           std::string(21, ' ') + "S   Sunset  Yellow  Red     White\r\n";
  EXPECT_EQ(s.substr(0, head.size()), head);
  EXPECT_NE(s.find("\r\n" + std::string(31, ' ') + "* = Not recommended for monochrome monitors\r\n"),
            std::string::npos);
  EXPECT_NE(s.find("\r\n" + std::string(21, ' ') + "X   (if ANSI.SYS is not enabled on PC)\r\n"), std::string::npos);
  // The default colours are on during the question.
  EXPECT_NE(s.find("Screen color code => " + esc("[1;33;44m")), std::string::npos);
  // After the reply the default text colour comes back first; then Sunset's text colour is set
  // before the clear, so that the cleared screen takes its red background.
  const std::string tail = "\r" + esc("[0;37;44m") + "\r" + esc("[1;33;41m") + esc("[2J") + esc("[H");
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

}  // namespace
