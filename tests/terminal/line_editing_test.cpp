// Line editing at a terminal, without a terminal: the text conversions and
// file-name completion it rests on, and what the keyboard tells the editor
// (the prompt it redraws, whether Tab completes a file name).
#include <gtest/gtest.h>

#include <deque>

#include "console_fixture.hpp"
#include "files/stop.hpp"
#include "terminal/files.hpp"
#include "terminal/line_text.hpp"
#include "terminal/reply.hpp"

namespace velmar::console {
namespace {

TEST(LineText, BytesComeBackAsTheyWereTyped) {
  // ASCII, two-, three- and four-byte UTF-8, a Latin-1 byte, a cut
  // sequence, an overlong slash and an encoded surrogate.
  for (std::string bytes : {"ca533.rwl", "\xc3\xa9t\xc3\xa9.rwl", "\xe2\x89\xa1", "\xf0\x9f\x8c\xb2", "caf\xe9",
                            "a\xe2\x89", "\xc0\xaf", "\xed\xa0\x80", "\x80\xff"}) {
    EXPECT_EQ(to_bytes(from_bytes(bytes)), bytes) << bytes;
  }
  EXPECT_EQ(from_bytes("\xc3\xa9"), std::wstring(1, L'\u00e9'));
  EXPECT_EQ(from_bytes("\xe9").size(), 1u);
}

TEST(LineText, PromptKeepsItsColoursOutOfTheColumns) {
  EXPECT_EQ(editor_prompt(" ... Name =>", L'\1'), L" ... Name =>");
  // The typing colour at the end goes before the blank it follows.
  EXPECT_EQ(editor_prompt("A => \x1b[0;33;44m", L'\1'), L"A =>\1\x1b[0;33;44m\1 ");
  EXPECT_EQ(editor_prompt("A =>\x1b[0;33;44m", L'\1'), L"A =>\1\x1b[0;33;44m\1");
  EXPECT_EQ(editor_prompt("\x1b[1mB\x1b[0m", L'\1'), L"\1\x1b[1m\1B\1\x1b[0m\1");
  // A tab goes to the next stop of 8 columns, escapes taking none.
  EXPECT_EQ(editor_prompt("\t... I =>", L'\1'), L"        ... I =>");
  EXPECT_EQ(editor_prompt("ab\x1b[1m\tc", L'\1'), L"ab\1\x1b[1m\1      c");
}

class FileNameCompletion : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    for (const char* name : {"ca533.rwl", "ca533_report.txt", "other.cmp", ".hidden"}) put_file(work_ / name, "x");
    std::filesystem::create_directories(work_ / "runs" / "one");
    put_file(work_ / "runs" / "one" / "sel.cmp", "x");
  }
};

TEST_F(FileNameCompletion, CompletesAsAShellDoes) {
  struct Case {
    const char* typed;
    const char* insert;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"o", "ther.cmp", {}},
      {"ca", "533", {"ca533.rwl", "ca533_report.txt"}},
      {"ca533.", "rwl", {}},
      {"ru", "ns/", {}},
      {"runs/o", "ne/", {}},
      {"runs/one/", "sel.cmp", {}},
      {"./ca533_", "report.txt", {}},
      {"x", "", {}},
      {"nofolder/a", "", {}},
      {".h", "idden", {}},
      {"", "", {"ca533.rwl", "ca533_report.txt", "other.cmp", "runs/"}},
  };
  for (const Case& c : cases) {
    const Completion got = complete_file_name(c.typed);
    EXPECT_EQ(got.insert, c.insert) << c.typed;
    EXPECT_EQ(got.choices, c.choices) << c.typed;
  }
}

// Plays a typist: gives the scripted replies and notes what it was shown.
class ScriptedEditor final : public LineEditor {
 public:
  struct Asked {
    std::string open_line;
    bool file_names;
  };
  ScriptedEditor(std::deque<std::string> replies, std::vector<Asked>& asked)
      : replies_(std::move(replies)), asked_(asked) {}
  std::optional<std::string> read(std::string_view open_line, bool file_names) override {
    asked_.push_back({std::string(open_line), file_names});
    if (replies_.empty()) return std::nullopt;
    std::string r = replies_.front();
    replies_.pop_front();
    return r;
  }

 private:
  std::deque<std::string> replies_;
  std::vector<Asked>& asked_;
};

using EditedKeyboard = testing::ConsoleTest;

TEST_F(EditedKeyboard, TabCompletesOnlyAtTheFileNameQuestions) {
  put_file(work_ / "in.rwl", "x");
  put_file(work_ / "taken.cmp", "x");
  Console& con = console("");
  std::vector<ScriptedEditor::Asked> asked;
  // The new file: a name that exists, N, then another name.
  con.keyboard.edit_with(
      std::make_unique<ScriptedEditor>(std::deque<std::string>{"taken.cmp", "N", "new.cmp", "y"}, asked));
  std::string name;
  OPENFL(con, 2, name, 80, "?LSelected series");
  std::string reply(1, ' ');
  ASKRPL(con, "Continue?  <Y>/N", reply);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].open_line, " ... Name  of  NEW  OUTPUT  file => ");
  EXPECT_TRUE(asked[0].file_names);
  EXPECT_EQ(asked[1].open_line, "Overwrite existing file?  <Y>/N => ");
  EXPECT_FALSE(asked[1].file_names);
  EXPECT_EQ(asked[2].open_line, "  ... Name of NEW file to create => ");
  EXPECT_TRUE(asked[2].file_names);
  EXPECT_FALSE(asked[3].file_names);
  EXPECT_EQ(reply, "Y");
  close_unit(con, 2);
  EXPECT_TRUE(std::filesystem::exists(work_ / "new.cmp"));
}

// The editor draws the prompt again from the start of its line, so it must
// start in the colour the line began in, not in the typing colour.
TEST_F(EditedKeyboard, TheEditorRedrawsThePromptInItsColours) {
  Console& con = console("");
  std::vector<ScriptedEditor::Asked> asked;
  con.keyboard.edit_with(std::make_unique<ScriptedEditor>(std::deque<std::string>{"5", "6"}, asked));
  con.colours.typing = " " + testing::esc("[0;33;44m");
  con.colours.text = "+" + testing::esc("[1;37;44m");
  std::string reply(3, ' ');
  ASKRPL(con, "|Target", reply);
  ASKRPL(con, "|Depth", reply);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].open_line, "Target => " + testing::esc("[0;33;44m"));
  EXPECT_EQ(asked[1].open_line, testing::esc("[1;37;44m") + "Depth => " + testing::esc("[0;33;44m"));
  EXPECT_EQ(reply, "6  ");
}

TEST_F(EditedKeyboard, NoMoreTypedLinesIsTheEndOfInput) {
  Console& con = console("piped lines are not read\n");
  std::vector<ScriptedEditor::Asked> asked;
  con.keyboard.edit_with(std::make_unique<ScriptedEditor>(std::deque<std::string>{}, asked));
  std::string reply(3, ' ');
  EXPECT_THROW(ASKRPL(con, "Target", reply), EndOfInput);
}

}  // namespace
}  // namespace velmar::console
