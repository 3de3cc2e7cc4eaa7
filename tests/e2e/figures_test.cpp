// The pictures as they go into a paper: titled by the site's own file name,
// and told apart in a greyscale print (rendered, turned to grey and measured
// by tests/e2e/check_greyscale.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t b = text.find(from);
  if (b == std::string::npos) return "";
  const std::size_t e = text.find(to, b + from.size());
  return text.substr(b + from.size(), e == std::string::npos ? std::string::npos : e - b - from.size());
}

// n series of random spans in the measurement layout.
std::string many_series(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  char id[16];
  for (int k = 1; k <= n; ++k) {
    const int length = 30 + static_cast<int>(rng() % 300u);
    const int start = 1500 + static_cast<int>(rng() % 100u);
    std::snprintf(id, sizeof id, "S%05d  ", k);
    std::vector<int> values;
    for (int y = 0; y < length; ++y) values.push_back(5 + static_cast<int>(rng() % 395u));
    out += measurement_lines(std::string(id, 8), start, values);
  }
  return out;
}

// Renders the picture and measures it in grey; the checker's findings, or "".
std::string greyscale_problems(const fs::path& dir, const std::string& svg, int zoom) {
  std::string out;
  const std::string png = svg + ".grey-check.png";
  if (run_in(dir, "rsvg-convert -z " + std::to_string(zoom) + " '" + svg + "' -o '" + png + "'", out) != 0)
    return "rsvg-convert failed: " + out;
  const int rc = run_in(
      dir,
      "python3 '" + e2e_path("check_greyscale.py").string() + "' '" + svg + "' '" + png + "' " + std::to_string(zoom),
      out);
  return rc == 0 ? "" : out + "(status " + std::to_string(rc) + ")";
}

class Figures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed (Debian librsvg2-bin)";
    if (!have("python3")) GTEST_SKIP() << "python3 not installed";
  }
};

TEST_F(Figures, EveryLegendLineStaysApartInGrey) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const char* runs[] = {"select ca533.rwl -o a.cmp --quiet",
                        "select ca533.rwl -o b.cmp --quiet --statistics computed --target-eps 0.85",
                        "select ca533.rwl -o c.cmp --quiet --statistics computed --target 11"};
  for (const char* args : runs) {
    std::string out;
    ASSERT_EQ(run_in(f.path(), std::string("'") + VELMAR_BINARY + "' " + args, out), 0) << out;
  }
  for (const char* svg : {"a.LOG.svg", "b.LOG.svg", "c.LOG.svg"})
    EXPECT_EQ(greyscale_problems(f.path(), svg, 4), "") << svg;
  // With EPS, every line drawn is in the legend, and the right axis is titled.
  const std::string b = read_file(f.path() / "b.LOG.svg");
  for (const char* label : {"EPS of the collection", "EPS of the selection", "EPS wanted, 0.850"})
    EXPECT_NE(b.find(std::string(">") + label + "</text>"), std::string::npos) << label;
  EXPECT_NE(b.find(">EPS</text>"), std::string::npos);
  EXPECT_EQ(b.find("purple"), std::string::npos) << "no colour is named";
  EXPECT_EQ(read_file(f.path() / "a.LOG.svg").find(">EPS"), std::string::npos) << "no EPS axis without EPS";
}

TEST_F(Figures, BarsOfHundredsOfSeriesStayApartInGrey) {
  Folder f;
  write_file(f.path() / "many.rwl", many_series(329, 7));
  std::string out;
  ASSERT_EQ(
      run_in(f.path(),
             std::string("'") + VELMAR_BINARY + "' select many.rwl -o m.cmp --target 40 --include-length 300 --quiet",
             out),
      0)
      << out;
  const std::string svg = read_file(f.path() / "m.LOG.series.svg");
  for (const char* status : {"class=\"taken-for-length\"", "class=\"taken-for-depth\"", "class=\"omitted\""})
    ASSERT_NE(svg.find(status), std::string::npos) << status;
  // At the size printed, where a bar is two units high.
  EXPECT_EQ(greyscale_problems(f.path(), "m.LOG.series.svg", 1), "");
}

// A batch over files in folders: each title names the site by its file
// name alone; the path, in small type, stays at the foot.
TEST(FigureTitles, NameTheSiteWithoutItsFolders) {
  Folder f;
  fs::create_directories(f.path() / "archive/north america");
  f.copy_in(test_data("ca533.rwl"), "archive/north america/ca533.rwl");
  f.copy_in(test_data("co021.rwl"));
  std::string out;
  ASSERT_EQ(run_in(f.path(),
                   std::string("'") + VELMAR_BINARY + "' batch \"$PWD/archive/north america/ca533.rwl\" co021.rwl " +
                       "--out-dir out",
                   out),
            0)
      << out;
  const std::string full = (f.path() / "archive/north america/ca533.rwl").string();
  const struct {
    const char* svg;
    const char* title;
    std::string source;
  } cases[] = {
      {"out/ca533.LOG.svg", "Sample depth of ca533.rwl: collection and selection, target 20", full},
      {"out/ca533.LOG.series.svg", "Series of ca533.rwl in series order: 34 in the collection, 33 selected", full},
      {"out/co021.LOG.svg", "Sample depth of co021.rwl: collection and selection, target 20", ""},
  };
  for (const auto& c : cases) {
    const std::string svg = read_file(f.path() / c.svg);
    EXPECT_EQ(between(svg, "<title>", "</title>"), c.title) << c.svg;
    EXPECT_NE(svg.find(std::string(">") + c.title + "</text>"), std::string::npos) << c.svg;
    EXPECT_EQ(between(svg, "id=\"source\" font-size=\"9\" fill=\"#555555\">", "</text>"),
              c.source.empty() ? "" : "File: " + c.source)
        << c.svg;
  }
}

}  // namespace
}  // namespace velmar::e2e
