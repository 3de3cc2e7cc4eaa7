// A console holding answers given beforehand: the file questions take them,
// the keyboard is never read, a question without an answer is a failure.
#include "terminal/answers.hpp"

#include "console_fixture.hpp"
#include "files/stop.hpp"
#include "terminal/files.hpp"
#include "terminal/reply.hpp"
#include "terminal/run_end.hpp"

namespace velmar::console::testing {
namespace {

class Answered : public ConsoleTest {};

// A default FileAnswers holds no answer, so ASKRPL must throw before it prompts or reads, and the
// reply keeps its blank. The message quotes the prompt without its leading |.
TEST_F(Answered, AQuestionWithoutAnAnswerFailsAndReadsNothing) {
  Console& con = console("a reply that must stay unread\n");
  const FileAnswers answers;
  con.answers = &answers;
  std::string reply = " ";
  try {
    ASKRPL(con, "|Option or <CR> to proceed", reply);
    // Reached only when ASKRPL returns; without this line a call that throws nothing would skip
    // the message check unnoticed.
    ADD_FAILURE() << "the question was asked";
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, " >> No answer was given for the question \"Option or <CR> to proceed\"");
  }
  EXPECT_EQ(reply, " ");
  EXPECT_EQ(screen(), "") << "no prompt shown";
}

TEST_F(Answered, ThePauseForACommandFailsAndReadsNothing) {
  Console& con = console("ls\n");
  const FileAnswers answers;
  con.answers = &answers;
  EXPECT_THROW(command_pause(con), Failure);
  EXPECT_EQ(screen(), "");
}

// Answers set on the console turn questions into Failure, but fatal must go on ending in Stop.
TEST_F(Answered, TheFinalFormStillStops) {
  Console& con = console("");
  const FileAnswers answers;
  con.answers = &answers;
  EXPECT_THROW(fatal(con, "File is FIRE2 FORMAT"), Stop);
}

// The fields start 20 wide. The data name has 29 characters, so its field grows to hold it,
// whereas out.cmp has 7 and is padded with 13 blanks. The report has no answer, but that question
// is optional: unit 3 gets a scratch file instead of a Failure.
TEST_F(Answered, FileNamesAreTakenWholeAndTheFieldShowsThemWhole) {
  Console& con = console("");
  put_file(work_ / "a name longer than twenty.rwl", "x\n");
  FileAnswers answers;
  answers.data_name = "a name longer than twenty.rwl";
  answers.new_name = "out.cmp";
  con.answers = &answers;
  std::string data(20, ' '), report(20, ' '), fresh(20, ' ');
  OPENFL(con, 1, data, 0, "?OOriginal series");
  EXPECT_EQ(data, "a name longer than twenty.rwl");
  EXPECT_EQ(con.file(1).path(), "a name longer than twenty.rwl");
  OPENFL(con, 3, report, 0, "?NMERIDAX output file (Optional)");
  EXPECT_EQ(report, std::string(20, ' ')) << "no report: a blank field, as Enter";
  EXPECT_TRUE(con.file(3).is_scratch());
  OPENFL(con, 2, fresh, 0, "?LSelected series");
  EXPECT_EQ(fresh, "out.cmp" + std::string(13, ' '));
  EXPECT_EQ(screen(), "") << "nothing asked, nothing shown";
}

TEST_F(Answered, AnExistingNewFileIsReplacedOnlyWhenAllowed) {
  Console& con = console("");
  put_file(work_ / "out.cmp", "mine\r\n");
  FileAnswers answers;
  answers.new_name = "out.cmp";
  con.answers = &answers;
  std::string name(20, ' ');
  try {
    OPENFL(con, 2, name, 0, "?LSelected series");
    ADD_FAILURE() << "replaced unasked";
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, " >> out.cmp exists; --overwrite replaces it");
  }
  // The console holds a pointer to answers, so this change reaches the second OPENFL without
  // setting con.answers again.
  answers.overwrite = true;
  OPENFL(con, 2, name, 0, "?LSelected series");
  EXPECT_EQ(file_bytes(work_ / "out.cmp"), "mine\r\n") << "replaced only when the run places it";
  // The old bytes are still on disk at this point; the non-null pending shows that a replacement
  // was opened.
  EXPECT_NE(con.unit(2).pending, nullptr);
}

// Exit status 2 is a usage error only: an internal error is a failed run.
TEST(EndingStatus, IsOneForAnInternalError) {
  // A plain runtime_error gets the internal error prefix before its own text.
  const Ending e = ending_of(std::make_exception_ptr(std::runtime_error("broken")));
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.message, " >> Internal error: broken");
}

}  // namespace
}  // namespace velmar::console::testing
