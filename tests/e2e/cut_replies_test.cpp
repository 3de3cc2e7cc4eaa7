// Whole runs whose replies stop early: every cut of a full reply script
// ends with the end-of-input message and status 1; the log opened so far
// stays and says how the run ended, and no new file (nor its temporary) is
// left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

struct Script {
  const char* name;
  std::vector<std::string> replies;
  std::size_t new_file_reply;  // index of the reply that names the new file
};

std::string first_replies(const Script& s, std::size_t k) {
  std::string text;
  for (std::size_t i = 0; i < k; ++i) text += s.replies[i] + "\n";
  return text;
}

class CutReplies : public ::testing::TestWithParam<Script> {};

TEST_P(CutReplies, EveryCutEndsAtTheKeyboardAndLeavesNoNewFile) {
  const Script& s = GetParam();
  {
    // The whole script is a whole run: it is the cuts that must fail.
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    Outcome r = f.run(first_replies(s, s.replies.size()));
    ASSERT_EQ(r.status, 0) << r.screen;
    ASSERT_NE(r.screen.find("See LOG file for info"), std::string::npos) << r.screen;
  }
  for (std::size_t k = 0; k < s.replies.size(); ++k) {
    SCOPED_TRACE("replies given: " + std::to_string(k));
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    Outcome r = f.run(first_replies(s, k));
    EXPECT_EQ(r.status, 1);
    const std::string end = " >> End of input at the keyboard\r\n";
    ASSERT_GE(r.screen.size(), end.size());
    EXPECT_EQ(r.screen.substr(r.screen.size() - end.size()), end) << r.screen;
    const bool named = k > s.new_file_reply;
    std::set<std::string> left = {"ca533.rwl", "ORV.INI"};
    if (named) left.insert("ca533sel.LOG");
    EXPECT_EQ(r.names(), left);
    if (named) {
      const std::string log = r.file("ca533sel.LOG");
      EXPECT_EQ(log.rfind("PROGRAM VELMAR: Selection of series for length and sample depth\r\n", 0), 0u);
      EXPECT_EQ(last_line(log), ">> Run ended: end of input; no new file was written");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WholeRun, CutReplies,
    ::testing::Values(
        // The README's session: every default.
        Script{"Defaults", {"", "ca533.rwl", "", "", "ca533sel.cmp", "", "", ""}, 4},
        // More info, the format refused and chosen at the menu, a new
        // target, and lengths typed for include and exclude.
        Script{"Answers", {"I", "ca533.rwl", "N", "M", "", "ca533sel.cmp", "T", "12", "", "300", "100"}, 5}),
    [](const ::testing::TestParamInfo<Script>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmar::e2e
