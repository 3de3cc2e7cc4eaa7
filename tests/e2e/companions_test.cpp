// The companions of whole runs: checked against the logs of the expected
// runs (tests/e2e/check_companions.py), rendered, and named after the log.
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// Width and height from a PNG's header chunk.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  // Eight signature bytes, a four-byte chunk length and the chunk name come before the width at 16
  // and the height at 20, hence the minimum of 24 bytes. Anything else gives 0 by 0, which matches
  // no expected size.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  // Reads four bytes, highest first: 00 00 03 20 gives 800. The cast to unsigned char keeps bytes
  // from 0x80 up from being sign-extended into the higher bits.
  auto be = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {be(16), be(20)};
}

// Each test repeats the whole run in a folder of its own, so the picture one test renders is not
// there when another checks the companions.
class ExpectedRunCompanions : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const fs::path dir = e2e_path("expected/" + GetParam());
    auto run = settings(dir / "run.txt");
    f_.copy_in(test_data(run["data"]));
    // An empty report setting means that the run has no report, and its replies then leave that
    // question blank.
    if (!run["report"].empty()) f_.copy_in(test_data(run["report"]));
    r_ = f_.run(read_file(dir / "replies.txt"));
    log_ = run["log"];
    const std::string log = r_.file(log_);
    // The normal ends with a selection: closing statistics, or every series taken.
    ends_with_selection_ = log.find("\r\nPercent of series retained") != std::string::npos ||
                           log.find("\r\nNew file would include all series") != std::string::npos;
  }
  // Kept as a member because the test bodies still run commands on the files after SetUp has
  // returned.
  Folder f_;
  Outcome r_;
  std::string log_;
  bool ends_with_selection_ = false;
};

TEST_P(ExpectedRunCompanions, AgreeWithTheLog) {
  ASSERT_EQ(r_.status, 0) << r_.screen;
  if (!ends_with_selection_) {
    for (const char* ext : {".svg", ".series.svg", ".depth.csv", ".series.csv"})
      EXPECT_FALSE(r_.exists(log_ + ext)) << ext;
    EXPECT_EQ(r_.screen.find("Sample depth picture"), std::string::npos);
    return;
  }
  // Named on the screen just before the stop message.
  const std::string named = "\r\nSample depth picture: " + log_ + ".svg\r\nSee LOG file for info";
  EXPECT_NE(r_.screen.find(named), std::string::npos) << r_.screen;
  std::string out;
  EXPECT_EQ(run_in(f_.path(), "python3 '" + e2e_path("check_companions.py").string() + "' . '" + log_ + "'", out), 0)
      << out;
}

// The height of an SVG from its root element's height attribute.
unsigned svg_height(const std::string& svg) {
  const auto at = svg.find(" height=\"", svg.find("<svg "));
  return at == std::string::npos ? 0u : static_cast<unsigned>(std::stoul(svg.substr(at + 9)));
}

TEST_P(ExpectedRunCompanions, PicturesRenderAtTheirStatedSize) {
  if (!ends_with_selection_) return;  // no picture: AgreeWithTheLog sees that none is left
  if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed (Debian librsvg2-bin)";
  std::string out;
  ASSERT_EQ(run_in(f_.path(), "rsvg-convert '" + log_ + ".svg' -o picture.png", out), 0) << out;
  EXPECT_EQ(out, "") << "rsvg-convert had something to say";
  EXPECT_EQ(png_size(r_.file("picture.png")), std::make_pair(800u, 400u));
  ASSERT_EQ(run_in(f_.path(), "rsvg-convert '" + log_ + ".series.svg' -o series.png", out), 0) << out;
  EXPECT_EQ(out, "") << "rsvg-convert had something to say";
  EXPECT_EQ(png_size(r_.file("series.png")), std::make_pair(800u, svg_height(r_.file(log_ + ".series.svg"))));
}

// The run names become test names unchanged, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, ExpectedRunCompanions, ::testing::ValuesIn(expected_runs()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Replies for a run on defaults: no more info, the data file, the format as guessed, no report,
// the new file, then Enter for the remaining questions.
std::string whole_run(const std::string& new_name) { return "\nca533.rwl\n\n\n" + new_name + "\n\n\n\n"; }

TEST(CompanionNames, FollowTheLogActuallyUsed) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / "ABC.LOG", "earlier\r\n");
  write_file(f.path() / "ABC.LOG.svg", "earlier picture");
  Outcome r = f.run(whole_run("ABC.cmp"));
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.file("ABC.LOG.svg"), "earlier picture");
  EXPECT_FALSE(r.exists("ABC.LOG.depth.csv"));
  for (const char* ext : {".svg", ".series.svg", ".depth.csv", ".series.csv"})
    EXPECT_TRUE(r.exists(std::string("ABC.LOH") + ext));
  EXPECT_NE(r.screen.find("\r\nSample depth picture: ABC.LOH.svg\r\nSee LOG file for info on run\r\n"),
            std::string::npos)
      << r.screen;
}

TEST(CompanionNames, ATakenNameIsLeftAsItIsAndSaidSo) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / "ABC.LOG.svg", "mine");
  // A directory takes the name just as a file does. ABC.LOG itself is free here, so only the
  // companions collide, and the third of them must still be written.
  fs::create_directory(f.path() / "ABC.LOG.depth.csv");
  Outcome r = f.run(whole_run("ABC.cmp"));
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.file("ABC.LOG.svg"), "mine");
  EXPECT_TRUE(fs::is_directory(f.path() / "ABC.LOG.depth.csv"));
  EXPECT_TRUE(r.exists("ABC.LOG.series.csv"));
  EXPECT_TRUE(r.exists("ABC.cmp"));
  // One line each, then the stop; no picture is named.
  EXPECT_NE(r.screen.find("\r\n>> ABC.LOG.depth.csv not written: a file of that name exists\r\n"
                          ">> ABC.LOG.svg not written: a file of that name exists\r\n"
                          "See LOG file for info on run\r\n"),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("Sample depth picture"), std::string::npos);
}

// 600 series over 4096 years, -2000 to 2095: a year is 0.17 units wide, the
// depth axis reaches 600, and the series picture has 1.5 units a bar with
// every tenth identifier.
TEST(CompanionsAtCapacity, AgreeWithTheLogAndRender) {
  Folder f;
  std::string out;
  ASSERT_EQ(run_in(f.path(),
                   "python3 '" + (fs::path(VELMAR_SOURCE_DIR) / "bench/make_capacity.py").string() +
                       "' --series 600 --name s600 .",
                   out),
            0)
      << out;
  Outcome r = f.run("\ns600.rwl\n\n\nsel.cmp\n\n\n\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  ASSERT_NE(r.file("sel.LOG").find("Time span -2000 to  2095  4096 years, 600 series"), std::string::npos);
  EXPECT_EQ(run_in(f.path(), "python3 '" + e2e_path("check_companions.py").string() + "' . sel.LOG", out), 0) << out;
  if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed (Debian librsvg2-bin)";
  ASSERT_EQ(run_in(f.path(), "rsvg-convert sel.LOG.svg -o picture.png", out), 0) << out;
  EXPECT_EQ(png_size(r.file("picture.png")), std::make_pair(800u, 400u));
  ASSERT_EQ(run_in(f.path(), "rsvg-convert sel.LOG.series.svg -o series.png", out), 0) << out;
  EXPECT_EQ(png_size(r.file("series.png")), std::make_pair(800u, svg_height(r.file("sel.LOG.series.svg"))));
}

// A target far above every depth (here every series is taken) leaves the
// scale to the depths and says where the target is.
TEST(CompanionsTargetAboveTheScale, AgreeWithTheLogAndRender) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run("\nca533.rwl\n\n\nsel.cmp\nT\n1000\n\n\n\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  ASSERT_NE(r.file("sel.LOG").find("New file would include all series"), std::string::npos);
  EXPECT_NE(r.file("sel.LOG.svg").find("Target 1000 is above the scale"), std::string::npos);
  std::string out;
  EXPECT_EQ(run_in(f.path(), "python3 '" + e2e_path("check_companions.py").string() + "' . sel.LOG", out), 0) << out;
}

// Counted in trees the companions still agree with the log (whose depth
// tables count trees), and the picture adds the SSS, the threshold and the
// reliable period.
TEST(CompanionsByTrees, AgreeWithTheLogAndRender) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  Outcome r = f.run("\nca533.rwl\n\n\nsel.cmp\n\n\n\n", "--ids 3,2,1 --depth-unit trees");
  ASSERT_EQ(r.status, 0) << r.screen;
  std::string out;
  EXPECT_EQ(run_in(f.path(), "python3 '" + e2e_path("check_companions.py").string() + "' . sel.LOG", out), 0) << out;
  const std::string svg = r.file("sel.LOG.svg");
  for (const char* part : {"Sample depth (trees)", "id=\"sss-selection\"", "id=\"reliable-threshold\"",
                           "id=\"reliable-collection\"", "id=\"reliable-selection\""})
    EXPECT_NE(svg.find(part), std::string::npos) << part;
  if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed (Debian librsvg2-bin)";
  ASSERT_EQ(run_in(f.path(), "rsvg-convert sel.LOG.svg -o picture.png", out), 0) << out;
  EXPECT_EQ(png_size(r.file("picture.png")), std::make_pair(800u, 400u));
}

}  // namespace
}  // namespace velmar::e2e
