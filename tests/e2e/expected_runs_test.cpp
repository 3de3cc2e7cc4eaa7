// Whole runs compared byte for byte with logs and new files worked out
// independently of the program (tests/e2e/reference).
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
  std::size_t at = 0, line = 1;
  while (at < want.size() && at < got.size() && want[at] == got[at]) {
    if (want[at] == '\n') ++line;
    ++at;
  }
  auto around = [&](const std::string& s) {
    // The search for the line's start begins one before the difference, so that a newline standing
    // at the difference itself counts as the end of its line.
    std::size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
    b = b == std::string::npos ? 0 : b + 1;
    std::size_t e = s.find('\n', at);
    return s.substr(b, (e == std::string::npos ? s.size() : e) - b);
  };
  return "line " + std::to_string(line) + "\n want: [" + around(want) + "]\n  got: [" + around(got) + "]";
}

class ExpectedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(ExpectedRun, LogAndNewFileMatch) {
  const fs::path dir = e2e_path("expected/" + GetParam());
  auto run = settings(dir / "run.txt");
  Folder f;
  f.copy_in(test_data(run["data"]));
  if (!run["report"].empty()) f.copy_in(test_data(run["report"]));
  Outcome r = f.run(read_file(dir / "replies.txt"));
  EXPECT_EQ(r.status, 0) << r.screen;

  std::string want_log = read_file(dir / run["log"]);
  std::string got_log = r.file(run["log"]);
  // Compared as a plain condition, so that a failure prints the one differing line and not two
  // whole logs.
  EXPECT_TRUE(want_log == got_log) << first_difference(want_log, got_log);

  // Only "yes" calls for a new file; with any other value the run must leave none behind.
  if (run["new_remains"] == "yes") {
    std::string want_new = read_file(dir / run["new"]);
    std::string got_new = r.file(run["new"]);
    EXPECT_TRUE(want_new == got_new) << first_difference(want_new, got_new);
  } else {
    EXPECT_FALSE(r.exists(run["new"]));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ExpectedRun, ::testing::ValuesIn(expected_runs()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace velmar::e2e
