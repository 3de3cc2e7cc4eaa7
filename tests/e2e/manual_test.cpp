// The manual page as it stands in the source tree, which the build installs
// unchanged: its header carries the one version and its date, it renders
// without a warning, and it and the README name every file a run leaves.
#include <gtest/gtest.h>

#include "run_support.hpp"
#include "selection/companion_files.hpp"
#include "version.hpp"

namespace velmar::e2e {
namespace {

fs::path source_page() { return fs::path(VELMAR_SOURCE_DIR) / "velmar.1"; }
fs::path built_page() { return fs::path(VELMAR_BINARY).parent_path() / "velmar.1"; }

TEST(ManualPage, HeaderCarriesTheVersionAndItsDate) {
  const std::string page = read_file(source_page());
  ASSERT_FALSE(page.empty()) << source_page();
  const std::string header = std::string("\n.TH VELMAR 1 \"") + VELMAR_DATE + "\" \"velmar " + kVersion +
                             std::string(1, kEdition) + "\" \"User Commands\"\n";
  EXPECT_NE(page.find(header), std::string::npos) << "the page's header is not" << header;
  EXPECT_EQ(page.find('@'), std::string::npos) << "a template placeholder is left";
  EXPECT_TRUE(read_file(built_page()) == page) << "the installed page differs from the source tree's";
}

TEST(ManualPage, RendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null") != 0) GTEST_SKIP() << "groff not installed";
  Folder f;
  const int rc = std::system(
      ("groff -man -Tutf8 -ww -z '" + built_page().string() + "' 2> '" + (f.path() / "warnings").string() + "'")
          .c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(read_file(f.path() / "warnings"), "");
}

TEST(ManualPage, ItAndTheReadmeNameEveryFileARunLeaves) {
  const std::string page = read_file(built_page());
  const std::string readme = read_file(fs::path(VELMAR_SOURCE_DIR) / "README.md");
  const selection::CompanionNames n = selection::companion_names("name.LOG");
  for (const std::string& file : {std::string("name.LOG"), n.depth, n.series, n.picture, n.series_picture}) {
    const std::string suffix = file.substr(4);  // ".LOG...", as the page sets it after the name
    EXPECT_NE(page.find(".IB name " + suffix + "\n"), std::string::npos) << file;
    EXPECT_NE(readme.find("`ca533sel" + suffix + "`"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace velmar::e2e
