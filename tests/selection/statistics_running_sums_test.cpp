// The pair figures from running sums against a plain two-pass correlation
// of every pair over every window, on real collections and on generated
// ones made to lose digits: values far from zero, near-constant series, a
// step between levels, stretches without variance.
#include <signal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "files/signals.hpp"
#include "files/stop.hpp"
#include "selection/statistics.hpp"

namespace velmar::selection {
namespace {

// Means first, then the centred sums, over the years both series share
// within from..to.
std::optional<double> two_pass(const SeriesValues& a, const SeriesValues& b, int from, int to, int min_shared) {
  const int lo = std::max({a.first, b.first, from}), hi = std::min({a.last(), b.last(), to});
  const int n = hi - lo + 1;
  if (n < min_shared || n < 1) return std::nullopt;
  const float* x = a.values.data() + (lo - a.first);
  const float* y = b.values.data() + (lo - b.first);
  double mx = 0, my = 0;
  for (int k = 0; k < n; ++k) {
    mx += x[k];
    my += y[k];
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int k = 0; k < n; ++k) {
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  if (sxx == 0 || syy == 0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

constexpr double kWithin = 1e-9;

// Every window's pairs, in order, each within kWithin of the two-pass
// figure; then r-bar over the whole span and year by year.
void expect_as_two_pass(const Collection& c, const StatisticsRules& rules = {}) {
  int first = c[0].first, last = c[0].last();
  for (const SeriesValues& s : c) {
    first = std::min(first, s.first);
    last = std::max(last, s.last());
  }
  const std::vector<Window> windows = running_windows(first, last, rules);
  const auto got = window_pair_correlations(c, windows, rules);
  ASSERT_EQ(got.size(), windows.size());
  std::vector<std::optional<double>> want_rbar;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    std::size_t at = 0;
    double sum = 0;
    for (std::size_t a = 0; a < c.size(); ++a)
      for (std::size_t b = a + 1; b < c.size(); ++b) {
        const auto want = two_pass(c[a], c[b], windows[w].first, windows[w].last, rules.min_shared);
        if (!want) continue;
        ASSERT_LT(at, got[w].size()) << "window " << w << " lacks pair " << a << "," << b;
        EXPECT_EQ(got[w][at].a, int(a)) << "window " << w;
        EXPECT_EQ(got[w][at].b, int(b)) << "window " << w;
        EXPECT_NEAR(got[w][at].r, *want, kWithin) << "window " << w << " pair " << a << "," << b;
        sum += *want;
        ++at;
      }
    EXPECT_EQ(at, got[w].size()) << "window " << w << " has pairs the two passes do not";
    want_rbar.push_back(at ? std::optional<double>(sum / double(at)) : std::nullopt);
  }
  const auto by_year = running_rbar(c, first, last, rules);
  ASSERT_EQ(by_year.size(), std::size_t(last - first + 1));
  for (int year = first; year <= last; ++year) {
    const auto& want = want_rbar[std::size_t(window_of_year(windows, year))];
    const auto& have = by_year[std::size_t(year - first)];
    ASSERT_EQ(have.has_value(), want.has_value()) << year;
    if (have) {
      EXPECT_NEAR(*have, *want, kWithin) << year;
    }
  }
  double sum = 0;
  long long pairs = 0;
  for (std::size_t a = 0; a < c.size(); ++a)
    for (std::size_t b = a + 1; b < c.size(); ++b)
      if (auto r = two_pass(c[a], c[b], first, last, rules.min_shared)) {
        sum += *r;
        ++pairs;
      }
  const auto whole = mean_pair_correlation(c, first, last, rules);
  const RbarFigures both = rbar_figures(c, first, last, rules);
  ASSERT_EQ(whole.has_value(), pairs > 0);
  ASSERT_EQ(both.whole.has_value(), pairs > 0);
  if (pairs > 0) {
    EXPECT_NEAR(*whole, sum / double(pairs), kWithin);
    EXPECT_NEAR(*both.whole, sum / double(pairs), kWithin);
  }
  EXPECT_EQ(both.by_year, by_year);
}

// NAME.values.csv: identifier, first year, last year, values.
Collection read_values(const std::string& name) {
  std::ifstream in(std::string(VELMAR_TEST_DATA) + "/" + name);
  Collection c;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, first, last, values;
    std::getline(fields, id, ',');
    std::getline(fields, first, ',');
    std::getline(fields, last, ',');
    std::getline(fields, values);
    SeriesValues s;
    s.first = std::stoi(first);
    std::istringstream v(values);
    for (float x; v >> x;) s.values.push_back(x);
    c.push_back(std::move(s));
  }
  return c;
}

TEST(StatisticsRunningSums, RealCollectionsAsTwoPasses) {
  for (const char* name :
       {"ca533.values.csv", "co021.values.csv", "gprwl.values.csv", "nm046.values.csv", "wa082.values.csv"}) {
    SCOPED_TRACE(name);
    const Collection c = read_values(name);
    ASSERT_GT(c.size(), 1u);
    expect_as_two_pass(c);
  }
}

// Series of random length and place over 400 years, value = level +
// spread * noise (+ a step of `step` halfway through each series; the
// spread times `loud` over each series' first 100 years, up and down in
// turn, so that its mean stays near `level`).
Collection generated(unsigned seed, double level, double spread, double step = 0, int count = 24, double loud = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(20, 400);
  std::normal_distribution<double> noise(0, 1);
  Collection c;
  for (int i = 0; i < count; ++i) {
    SeriesValues s;
    const int len = length(rng);
    s.first = 1000 + std::uniform_int_distribution<int>(0, 400 - len)(rng);
    for (int k = 0; k < len; ++k)
      s.values.push_back(static_cast<float>(level + (k >= len / 2 ? step : 0) + spread * noise(rng) +
                                            (k < 100 && loud > 1 ? (k % 2 ? loud : -loud) * spread : 0)));
    c.push_back(std::move(s));
  }
  return c;
}

TEST(StatisticsRunningSums, CollectionsMadeToLoseDigitsAsTwoPasses) {
  struct Case {
    const char* what;
    Collection c;
  };
  Collection flat = generated(7, 1.0, 0.3);
  // Whole windows without variance, and a series constant throughout.
  std::fill(flat[0].values.begin(), flat[0].values.begin() + std::min<std::ptrdiff_t>(120, std::ssize(flat[0].values)),
            2.5f);
  flat[1].values.assign(flat[1].values.size(), 4.0f);
  const Case cases[] = {
      {"tree-ring scale", generated(1, 1.0, 0.3)},
      {"far from zero", generated(2, 1e6, 1.0)},
      {"farther, negative", generated(3, -3e7, 7.0)},
      {"near constant", generated(4, 5.0, 1e-5)},
      {"a step far above the spread", generated(5, 1.0, 1e-3, 1000.0)},
      {"a step, far from zero", generated(6, 1e5, 0.5, -2e4)},
      {"stretches without variance", flat},
      {"loud first years, then quiet ones", generated(8, 0.0, 1.0, 0, 24, 1e5)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    expect_as_two_pass(k.c);
  }
}

TEST(StatisticsRunningSums, WindowsOfAnyLengthAndStep) {
  // Windows longer than a segment of the sums, steps that leave gaps or
  // overlap by more than half, and a last window that ends off the step.
  const Collection c = generated(11, 2.0, 0.5, 0, 12);
  for (const StatisticsRules rules :
       {StatisticsRules{30, 50, 25}, StatisticsRules{10, 150, 40}, StatisticsRules{5, 20, 45},
        StatisticsRules{30, 90, 7}, StatisticsRules{2, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << rules.window_length << "/" << rules.window_step);
    expect_as_two_pass(c, rules);
  }
}

TEST(StatisticsRunningSums, WindowsInAnyOrderNestedOrOutside) {
  Collection c = generated(12, 3.0, 0.4, 0, 10);
  c.push_back({1100, {}});  // a series without values pairs with none
  const std::vector<Window> windows = {
      {1300, 1399, {}}, {1000, 1399, {}}, {1050, 1099, {}}, {1060, 1089, {}}, {1200, 1150, {}},
      {1380, 1500, {}}, {2000, 2100, {}}, {900, 1010, {}},  {1050, 1099, {}},
  };
  const StatisticsRules rules{10, 50, 25};
  const auto got = window_pair_correlations(c, windows, rules);
  ASSERT_EQ(got.size(), windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    std::size_t at = 0;
    for (std::size_t a = 0; a < c.size(); ++a)
      for (std::size_t b = a + 1; b < c.size(); ++b)
        if (const auto want = two_pass(c[a], c[b], windows[w].first, windows[w].last, rules.min_shared)) {
          ASSERT_LT(at, got[w].size()) << "window " << w;
          EXPECT_EQ(std::pair(got[w][at].a, got[w][at].b), std::pair(int(a), int(b))) << "window " << w;
          EXPECT_NEAR(got[w][at].r, *want, kWithin) << "window " << w;
          ++at;
        }
    EXPECT_EQ(at, got[w].size()) << "window " << w;
  }
  EXPECT_TRUE(got[4].empty());  // ends before it starts
  EXPECT_TRUE(got[6].empty());  // after every series
}

// The signal state lives for the whole process: the check runs in a child.
[[noreturn]] void signalled_during_statistics() {
  console::signals::install();
  std::raise(SIGTERM);
  try {
    running_rbar(generated(1, 1.0, 0.3), 1000, 1399);
  } catch (const console::Interrupted& i) {
    ::_exit(i.signal == SIGTERM ? 0 : 2);
  }
  ::_exit(3);  // the statistics ran on past the signal
}

TEST(StatisticsRunningSumsDeathTest, ASignalStopsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(signalled_during_statistics(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmar::selection
