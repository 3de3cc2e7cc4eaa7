// The screen driver: what each carriage control sends before its record, in
// each of the three states a record can meet, and the state it leaves.
#include "terminal/screen.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace velmar::console {
namespace {

enum class Before { Fresh, LineOpen, PromptPending, AfterReply };

struct CarriageCase {
  const char* name;
  Before before;
  const char* record;
  const char* sent;  // the bytes the record adds to the screen
};

// Brings a new screen into the state; returns how many bytes that took.
std::size_t enter(Screen& s, const std::ostringstream& out, Before before) {
  switch (before) {
    case Before::Fresh: break;
    case Before::LineOpen: s.put({{" open"}}); break;
    case Before::PromptPending: s.put({{" ask =>"}, true}); break;
    case Before::AfterReply:
      s.put({{" ask =>"}, true});
      s.before_read();
      s.after_read();
      break;
  }
  return out.str().size();
}

class CarriageControl : public ::testing::TestWithParam<CarriageCase> {};

TEST_P(CarriageControl, SendsItsTableEntryThenTheRest) {
  const CarriageCase& c = GetParam();
  std::ostringstream out;
  Screen s(out);
  const std::size_t start = enter(s, out, c.before);
  s.put({{c.record}});
  EXPECT_EQ(out.str().substr(start), c.sent);
  EXPECT_TRUE(s.line_open());
  EXPECT_FALSE(s.prompt_pending());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarriageControl,
    ::testing::Values(CarriageCase{"BlankFresh", Before::Fresh, " text", "text"},
                      CarriageCase{"BlankLineOpen", Before::LineOpen, " text", "\r\ntext"},
                      CarriageCase{"BlankAfterReply", Before::AfterReply, " text", "text"},
                      CarriageCase{"OtherCharacterActsAsBlank", Before::LineOpen, "Xtext", "\r\ntext"},
                      CarriageCase{"ZeroFresh", Before::Fresh, "0text", "\r\ntext"},
                      CarriageCase{"ZeroLineOpen", Before::LineOpen, "0text", "\r\n\r\ntext"},
                      CarriageCase{"ZeroAfterReply", Before::AfterReply, "0text", "\r\ntext"},
                      CarriageCase{"OneFresh", Before::Fresh, "1text", "\r\n\f\b \rtext"},
                      CarriageCase{"OneLineOpen", Before::LineOpen, "1text", "\r\n\f\b \rtext"},
                      CarriageCase{"PlusFresh", Before::Fresh, "+  5 series", "\r  5 series"},
                      CarriageCase{"PlusLineOpen", Before::LineOpen, "+ 10 series", "\r 10 series"},
                      // After a prompt the whole record follows it, carriage control included.
                      CarriageCase{"BlankAfterPrompt", Before::PromptPending, " text", " text"},
                      CarriageCase{"ZeroAfterPrompt", Before::PromptPending, "0text", "0text"},
                      CarriageCase{"OneAfterPrompt", Before::PromptPending, "1text", "1text"},
                      CarriageCase{"PlusAfterPrompt", Before::PromptPending, "+text", "+text"},
                      // An empty record is a record of one blank.
                      CarriageCase{"EmptyFresh", Before::Fresh, "", ""},
                      CarriageCase{"EmptyLineOpen", Before::LineOpen, "", "\r\n"},
                      CarriageCase{"EmptyAfterPrompt", Before::PromptPending, "", " "}),
    [](const ::testing::TestParamInfo<CarriageCase>& p) { return std::string(p.param.name); });

// Only the record right after the prompt follows it; the next one is
// judged by its own carriage control again.
TEST(Screen, PromptTakesOneRecordOnly) {
  std::ostringstream out;
  Screen s(out);
  s.put({{" ask =>"}, true});
  s.put({{" a", "0b", " c"}});
  EXPECT_EQ(out.str(), "ask => a\r\n\r\nb\r\nc");
}

// The line end before a reply: sent for an open line, not after a prompt,
// never twice.
TEST(Screen, LineEndBeforeAReply) {
  std::ostringstream out;
  Screen s(out);
  s.before_read();
  EXPECT_EQ(out.str(), "");
  s.put({{" text"}});
  s.before_read();
  EXPECT_EQ(out.str(), "text\r\n");
  s.after_read();
  s.put({{" ask =>"}, true});
  s.before_read();
  s.after_read();
  s.before_read();
  EXPECT_EQ(out.str(), "text\r\nask =>");
}

// The stop message's line end: only for an open line, and it closes the
// prompt too.
TEST(Screen, EndLineClosesAnOpenLineOnce) {
  std::ostringstream out;
  Screen s(out);
  s.end_line();
  EXPECT_EQ(out.str(), "");
  s.put({{" ask =>"}, true});
  s.end_line();
  s.end_line();
  EXPECT_EQ(out.str(), "ask =>\r\n");
  EXPECT_FALSE(s.line_open());
  EXPECT_FALSE(s.prompt_pending());
  s.put({{" next"}});
  EXPECT_EQ(out.str(), "ask =>\r\nnext");
}

}  // namespace
}  // namespace velmar::console
