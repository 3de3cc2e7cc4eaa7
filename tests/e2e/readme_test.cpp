// The README's examples, read from it and run as a reader would run them:
// as written, one after the other, in one fresh folder that stands for the
// repository's root (the examples folder and build/velmar in it). Blocks
// fenced as sh are the examples; a comment "<!-- replies: ... -->" just
// before one holds what a user types at its questions (\n for each Enter).
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

struct Example {
  int line = 0;
  std::string script, replies;
};

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Example> readme_examples(const std::string& readme) {
  std::vector<Example> examples;
  std::istringstream in(readme);
  std::string line, replies;
  int number = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (inside) {
      if (line == "```") {
        inside = false;
        continue;
      }
      examples.back().script += line + "\n";
      continue;
    }
    if (line == "```sh") {
      examples.push_back({number, "", replies});
      inside = true;
    }
    const std::string open = "<!-- replies: ", close = " -->";
    replies = line.starts_with(open) && line.ends_with(close)
                  ? unescaped(line.substr(open.size(), line.size() - open.size() - close.size()))
                  : "";
  }
  EXPECT_FALSE(inside) << "an example is not closed";
  return examples;
}

TEST(Readme, EveryExampleRunsAsWrittenInOrderInOneFolder) {
  const std::vector<Example> examples = readme_examples(read_file(fs::path(VELMAR_SOURCE_DIR) / "README.md"));
  ASSERT_GE(examples.size(), 5u) << "the README's examples were not found";
  Folder f;
  fs::copy(fs::path(VELMAR_SOURCE_DIR) / "examples", f.path() / "examples");
  fs::create_directory(f.path() / "build");
  fs::create_symlink(VELMAR_BINARY, f.path() / "build/velmar");
  for (const Example& e : examples) {
    write_file(f.path() / ".example.sh", e.script);
    write_file(f.path() / ".replies", e.replies);
    const std::string dir = f.path().string();
    const std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' PATH='" + dir + "/build':\"$PATH\" " +
                            "timeout 120 bash -e -o pipefail .example.sh < .replies > .out 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string out = read_file(f.path() / ".out");
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "README line " << e.line << ":\n"
                                                       << e.script << "ended with " << rc << ":\n"
                                                       << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    // What the README says an example shows, it shows.
    if (e.script.find("grep -E '\"(log|record)\"'") != std::string::npos) {
      EXPECT_NE(out.find("\"log\": \"scripted/ca533sel.LOH\""), std::string::npos) << out;
      EXPECT_NE(out.find("\"record\": \"scripted/ca533sel.LOH.json\""), std::string::npos) << out;
    }
  }
  for (const char* left : {"run/ca533sel.cmp", "run2/ca533rep.LOG", "scripted/ca533sel.LOH.json", "out/summary.csv",
                           "eps/ca533sel.LOG.json", "eps/ca533eps.LOG", "run3/ca533rep.cmp"})
    EXPECT_TRUE(fs::exists(f.path() / left)) << left;
}

}  // namespace
}  // namespace velmar::e2e
