/*
 * Tests how ASKRPL, ASKINT and ASKNUM turn a typed line into the caller's value, and the exact
 * bytes they show on the way. The captured screen holds output alone, since typed lines are not
 * echoed. A slash can end the dialogue with a Stop, while a question mark or a tilde does
 * something else and asks again, so those tests queue a further reply. The number prompts likewise
 * repeat after a refused value.
 */
#include "terminal/reply.hpp"

#include <gtest/gtest.h>

#include "console_fixture.hpp"
#include "files/stop.hpp"
#include "terminal/colours.hpp"
#include "terminal/console_diagnostics.hpp"

using namespace velmar::console;
using velmar::console::testing::ConsoleTest;
using velmar::console::testing::esc;

namespace {

class Askrpl : public ConsoleTest {};

// The first character of each string is carriage control, not colour. Around a reply, + comes out
// as a CR before the escape, and a blank as nothing.
void scheme_m(Console& con) {
  con.colours.text = "+" + esc("[0;37;44m");
  con.colours.typing = " " + esc("[1;33;44m");
  con.colours.restore = "+" + esc("[0;37;40m");
}

struct ReplyCase {
  const char* prompt;
  const char* typed;
  std::size_t field;
  const char* expected;
};

class AskrplReplies : public ConsoleTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AskrplReplies, ComeBackAsMarked) {
  const ReplyCase& c = GetParam();
  Console& con = console(std::string(c.typed) + "\n");
  std::string reply(c.field, '#');
  ASKRPL(con, c.prompt, reply);
  EXPECT_EQ(reply, c.expected) << c.prompt << " / " << c.typed;
}

// A leading $ in the prompt keeps the letter case; other replies are put in capitals, though the
// two bytes of the accented letter stay as typed. Replies are cut or padded to the field, so 12
// letters in a field of 4 give ABCD. A slash after a blank, or with text right behind it, is an
// ordinary reply.
INSTANTIATE_TEST_SUITE_P(Cases, AskrplReplies,
                         ::testing::Values(ReplyCase{"Overwrite existing file?  <Y>/N", "", 1, " "},
                                           ReplyCase{"Continue <Y>/N", "yes", 1, "Y"},
                                           ReplyCase{"$ ... Name of EXISTING INPUT file", "my.dat", 10, "my.dat    "},
                                           ReplyCase{"Name", "my.dat", 10, "MY.DAT    "},
                                           ReplyCase{"Name", "/usr/x", 8, "/USR/X  "},
                                           ReplyCase{"Name", " /", 3, " / "},
                                           ReplyCase{"Name", "abcdefghijkl", 4, "ABCD"},
                                           ReplyCase{"|Name", "caf\xc3\xa9", 5, "CAF\xc3\xa9"}));

TEST_F(Askrpl, UnmarkedPromptWithColoursOff) {
  Console& con = console("x\n");
  std::string reply(1, ' ');
  ASKRPL(con, "Screen color code", reply);
  EXPECT_EQ(screen(), "Screen color code => ");
}

TEST_F(Askrpl, BarPromptLeavesABlankLineFirst) {
  Console& con = console("x\nx\n");
  std::string reply(1, ' ');
  ASKRPL(con, "|Go on", reply);
  ASKRPL(con, "|Go on", reply);
  EXPECT_EQ(screen(), "\r\nGo on => \r\nGo on => ");
}

TEST_F(Askrpl, ColoursAroundTheReply) {
  Console& con = console("x\n");
  scheme_m(con);
  std::string reply(1, ' ');
  ASKRPL(con, "Q", reply);
  EXPECT_EQ(screen(), "Q => " + esc("[1;33;44m") + "\r" + esc("[0;37;44m"));
}

TEST_F(Askrpl, FinalMessageFromColumnTwentyWithTheBell) {
  Console& con = console("never read\n");
  std::string reply(1, ' ');
  try {
    ASKRPL(con, "/File is FIRE2 FORMAT", reply);
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, " ");
  }
  // Without colours a blank stands between the text and the bell; with them, the restoring escape
  // takes its place.
  EXPECT_EQ(screen(), std::string(19, ' ') + "File is FIRE2 FORMAT \a");

  Console& coloured = console("");
  scheme_m(coloured);
  EXPECT_THROW(fatal(coloured, ">> Sbr TRRW: Text over 20 lines"), Stop);
  EXPECT_EQ(screen(), std::string(19, ' ') + ">> Sbr TRRW: Text over 20 lines" + esc("[0;37;40m") + "\a");
}

// The readers' messages reach the screen as a line of their own, after an
// open line; their fatal form is the reply reader's.
TEST_F(Askrpl, ReaderDiagnosticsOnTheConsole) {
  Console& con = console("");
  ConsoleDiagnostics diag(con);
  // The + gives the CR, and I5 sets 5 right-aligned in five columns, hence four blanks. The line
  // stays open, so the diagnostic must start a new one.
  write(con.screen, "'+', I5, ' series'", 5);
  diag.line(">> Sbr DATR:  Read error");
  EXPECT_EQ(screen(), "\r    5 series\r\n>> Sbr DATR:  Read error");
  Console& fresh = console("");
  ConsoleDiagnostics fatal_diag(fresh);
  EXPECT_THROW(fatal_diag.fatal(">> Sbr TRRW: Text over 20 lines"), Stop);
  EXPECT_EQ(screen(), std::string(19, ' ') + ">> Sbr TRRW: Text over 20 lines \a");
}

TEST_F(Askrpl, SlashAloneOrBeforeABlankStopsWithColoursRestored) {
  for (const char* typed : {"/\n", "/ and more\n"}) {
    Console& con = console(typed);
    scheme_m(con);
    std::string reply(5, ' ');
    try {
      ASKRPL(con, "Q", reply);
      FAIL() << "no stop for " << typed;
    } catch (const Stop& s) {
      EXPECT_EQ(s.message, " ");
    }
    EXPECT_EQ(screen(),
              "Q => " + esc("[1;33;44m") + "\r" + esc("[0;37;44m") + "\r" + esc("[0;37;40m") + esc("[2J") + esc("[H"));
    // The text colour is replaced too, so later output cannot bring the old scheme back.
    EXPECT_EQ(con.colours.text, con.colours.restore);
  }
  // A field of one character has no room for the blank after the slash, so the slash must be
  // enough by itself.
  Console& one = console("/\n");
  std::string one_char(1, ' ');
  EXPECT_THROW(ASKRPL(one, "Q", one_char), Stop);
}

TEST_F(Askrpl, QuestionMarkShowsInformationThenAsksAgain) {
  Console& con = console("?more text\nok\n");
  std::string reply(2, ' ');
  ASKRPL(con, "Q", reply);
  EXPECT_EQ(reply, "OK");
  const std::string s = screen();
  const auto info = s.find("GENERAL INFORMATION ABOUT THE TARVESSA");
  ASSERT_NE(info, std::string::npos);
  EXPECT_EQ(s.substr(0, 5), "Q => ");
  // Seven bytes: CR LF and the five of the prompt.
  EXPECT_EQ(s.substr(s.size() - 7), "\r\nQ => ");
}

TEST_F(Askrpl, TildeRunsTheColourDialogueThenAsksAgain) {
  // The colour dialogue reads s, and ok goes to the repeated question. Text after the tilde is
  // ignored.
  Console& con = console("~rest\ns\nok\n");
  std::string reply(2, ' ');
  ASKRPL(con, "Q", reply);
  EXPECT_EQ(reply, "OK");
  EXPECT_NE(screen().find("SCREEN COLORS: CODE"), std::string::npos);
  EXPECT_EQ(con.colours.text, "+" + esc("[1;33;41m"));
  EXPECT_EQ(file_bytes(home_ / "ORV.INI"), "P131171070\r\n");
}

TEST_F(Askrpl, EndOfInputIsNotCaught) {
  Console& con = console("");
  std::string reply(1, ' ');
  // A prompt that asked again on exhausted input would never finish, so the exception has to reach
  // the caller.
  EXPECT_THROW(ASKRPL(con, "Q", reply), EndOfInput);
}

class TypedPrompt : public ConsoleTest {};

// Moves up to the line of the refused answer and blanks it. Both refusals end at column 75: 67
// blanks and 8 characters here, 68 and 7 for NUMBER!.
const std::string kIntegerRefusal = esc("[1A") + std::string(67, ' ') + "INTEGER!" + esc("[1A") + "\a";
const std::string kNumberRefusal = esc("[1A") + std::string(68, ' ') + "NUMBER!" + esc("[1A") + "\a";

TEST_F(TypedPrompt, IntegerRefusalRecordIsExact) {
  Console& con = console("3.5\n7\n");
  std::int32_t v = 0;
  ASKINT(con, "N", v);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(screen(), "N => " + kIntegerRefusal + "\r\nN => ");
}

TEST_F(TypedPrompt, NumberRefusalRecordIsExact) {
  Console& con = console("word\n2.5\n");
  float v = 0;
  ASKNUM(con, "|X", v);
  EXPECT_FLOAT_EQ(v, 2.5f);
  // The repeated prompt's blank line falls on the blanked line.
  EXPECT_EQ(screen(), "\r\nX => " + kNumberRefusal + "\r\n\r\nX => ");
}

TEST_F(TypedPrompt, Values) {
  struct Case {
    const char* typed;
    std::int32_t before, expected;
  };
  // An empty line gives 0, while /a leaves the old 5. Reading ends at a blank or comma, and the
  // eleven digits are cut to ten, which still fit in 32 bits.
  for (const Case& c : {Case{"12", 5, 12}, Case{"-3", 5, -3}, Case{"", 5, 0}, Case{"12 34", 5, 12},
                        Case{"12,34", 5, 12}, Case{"/a", 5, 5}, Case{"12345678901", 5, 1234567890}}) {
    Console& con = console(std::string(c.typed) + "\n");
    std::int32_t v = c.before;
    ASKINT(con, "N", v);
    EXPECT_EQ(v, c.expected) << c.typed;
  }
  for (auto [typed, expected] : {std::pair{"7", 7.0f}, {"1.5e2", 150.0f}, {"", 0.0f}, {" -0.25", -0.25f}}) {
    Console& con = console(std::string(typed) + "\n");
    // Starts at 9, so the 0 expected for an empty line must really have been stored.
    float v = 9;
    ASKNUM(con, "X", v);
    EXPECT_FLOAT_EQ(v, expected) << typed;
  }
}

}  // namespace
