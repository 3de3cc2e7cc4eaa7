#include "selection/statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::selection {
namespace {

// A worked example small enough to follow by hand (three series over the
// years 1 to 4; at least 3 shared years instead of 30):
//
//   A = 1 2 3 4    B = 2 1 4 3    C = 1 1 2 2
//
// A against the mean of B and C (1.5 1 3 2.5): deviations of A -1.5 -.5 .5
// 1.5, of the mean -.5 -1 1 .5; sxy = .75 + .5 + .5 + .75 = 2.5, sxx = 5,
// syy = 2.5, r = 2.5 / sqrt(12.5) = 1/sqrt(2).
// Pairs: A,B sxy = 3, sxx = syy = 5, r = .6; A,C sxy = 2, syy = 1,
// r = 2/sqrt(5); B,C likewise 2/sqrt(5). r-bar = (.6 + 4/sqrt(5)) / 3
// = .796284794; EPS at 3 series = 3 r / (1 + 2 r) = .921423438, at 2
// series 2 r / (1 + r) = .886590809.
// Sensitivity of A: (2/3 + 2/5 + 2/7) / 3 = .450793651.
const StatisticsRules kSmall{3, 4, 2};

Collection abc() { return {{1, {1, 2, 3, 4}}, {1, {2, 1, 4, 3}}, {1, {1, 1, 2, 2}}}; }

TEST(Statistics, WorkedExampleByHand) {
  const Collection c = abc();
  const std::vector<SeriesFigures> f = series_figures(c, kSmall);
  ASSERT_TRUE(f[0].corr);
  EXPECT_NEAR(*f[0].corr, 1 / std::sqrt(2.0), 1e-12);
  ASSERT_TRUE(f[0].sens);
  EXPECT_NEAR(*f[0].sens, (2.0 / 3 + 2.0 / 5 + 2.0 / 7) / 3, 1e-12);

  const auto rbar = mean_pair_correlation(c, 1, 4, kSmall);
  ASSERT_TRUE(rbar);
  EXPECT_NEAR(*rbar, 0.796284794, 1e-9);
  EXPECT_NEAR(*eps(3, *rbar), 0.921423438, 1e-9);
  EXPECT_NEAR(*eps(2, *rbar), 0.886590809, 1e-9);
  EXPECT_EQ(*eps(1, *rbar), *rbar);
  EXPECT_EQ(*eps(0, *rbar), 0.0);

  // EPS .9 needs the third series; with two at most it is not reached.
  EXPECT_EQ(target_for_eps(0.9, rbar, 3).depth, 3);
  EXPECT_TRUE(target_for_eps(0.9, rbar, 3).reached);
  EXPECT_EQ(target_for_eps(0.9, rbar, 2).depth, 2);
  EXPECT_FALSE(target_for_eps(0.9, rbar, 2).reached);
}

TEST(Statistics, TooFewSharedYearsGiveNoFigure) {
  // D shares only 2 years with the others; A to C still share 4.
  Collection c = abc();
  c.push_back({3, {5, 1, 7}});
  const std::vector<SeriesFigures> f = series_figures(c, kSmall);
  EXPECT_FALSE(f[3].corr);
  EXPECT_TRUE(f[3].sens);
  // The mean of the others now takes D in years 3 and 4: A against
  // (B + C + D) / 3 differs from the example's.
  EXPECT_TRUE(f[0].corr);
  EXPECT_GT(std::fabs(*f[0].corr - 1 / std::sqrt(2.0)), 1e-3);
  // D's pairs are too short for r-bar: the example's pairs alone count.
  EXPECT_NEAR(*mean_pair_correlation(c, 1, 5, kSmall), 0.796284794, 1e-9);
  // A lone series has no others at all.
  EXPECT_FALSE(series_figures({{1, {1, 2, 3, 4}}}, kSmall)[0].corr);
  EXPECT_FALSE(mean_pair_correlation({{1, {1, 2, 3, 4}}}, 1, 4, kSmall));
}

TEST(Statistics, SeriesWithoutVarianceGivesNoCorrelation) {
  const Collection c = {{1, {2, 2, 2, 2}}, {1, {1, 2, 3, 4}}, {1, {4, 1, 3, 2}}};
  EXPECT_FALSE(series_figures(c, kSmall)[0].corr);
  EXPECT_FALSE(pearson({1, 2, 3}, {5, 5, 5}));
  EXPECT_NEAR(*pearson({1, 2, 3}, {3, 2, 1}), -1.0, 1e-12);
}

TEST(Statistics, SensitivityLeavesOutPairsThatSumToZero) {
  struct Case {
    std::vector<float> values;
    std::optional<double> want;
  };
  const Case cases[] = {
      {{0, 0, 2}, 2.0},           // (0,0) left out; a ring after a missing one counts 2
      {{1, 3}, 1.0},              // 2 * 2 / 4
      {{-1, 1, 1}, 0.0},          // (-1,1) sums to 0; (1,1) has no change
      {{5}, std::nullopt},        // no pair
      {{0, 0, 0}, std::nullopt},  // every pair sums to 0
      {{2, 1, 2}, 2.0 / 3},       // both pairs 2/3
      {{100, 300}, 1.0},          // free of scale
  };
  for (const Case& k : cases) {
    const auto got = mean_sensitivity(k.values);
    ASSERT_EQ(got.has_value(), k.want.has_value());
    if (got) {
      EXPECT_NEAR(*got, *k.want, 1e-12);
    }
  }
}

TEST(Statistics, RunningWindowsAndTheYearsTheyGo) {
  // 1..10 in windows of 4 moved by 2: 1-4, 3-6, 5-8, 7-10 reach the end.
  std::vector<Window> w = running_windows(1, 10, kSmall);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[3].first, 7);
  EXPECT_EQ(w[3].last, 10);
  // 1..11: one more window ends at the last year.
  w = running_windows(1, 11, kSmall);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[4].first, 8);
  EXPECT_EQ(w[4].last, 11);
  // Centres 2.5, 4.5, 6.5, 8.5, 9.5.
  const int want[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
  for (int year = 1; year <= 11; ++year) EXPECT_EQ(window_of_year(w, year), want[year - 1]) << year;
  // A span shorter than a window is one window.
  w = running_windows(5, 6, kSmall);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first, 5);
  EXPECT_EQ(w[0].last, 6);
  // Equally near two centres (2.5 and 5.5 for year 4): the earlier.
  w = running_windows(1, 7, StatisticsRules{3, 4, 3});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(window_of_year(w, 4), 0);
  EXPECT_EQ(window_of_year(w, 5), 1);
  EXPECT_TRUE(running_windows(3, 2).empty());
}

TEST(Statistics, RunningRbarTakesEachYearsWindow) {
  // Years 1..6: the example in 1..4, then B and C go on and A ends. The
  // windows 1-4 and 3-6 have their own r-bar.
  const Collection c = {{1, {1, 2, 3, 4}}, {1, {2, 1, 4, 3, 6, 1}}, {1, {1, 1, 2, 2, 3, 1}}};
  const auto by_year = running_rbar(c, 1, 6, kSmall);
  ASSERT_EQ(by_year.size(), 6u);
  const auto first = mean_pair_correlation(c, 1, 4, kSmall);
  const auto second = mean_pair_correlation(c, 3, 6, kSmall);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_NEAR(*first, 0.796284794, 1e-9);
  // The same figures, summed in their own order: equal to the last digits.
  for (int k : {0, 1, 2}) {
    ASSERT_TRUE(by_year[k]);
    EXPECT_NEAR(*by_year[k], *first, 1e-12);
  }
  for (int k : {3, 4, 5}) {
    ASSERT_TRUE(by_year[k]);
    EXPECT_NEAR(*by_year[k], *second, 1e-12);
  }
}

TEST(Statistics, TargetForEps) {
  struct Case {
    double wanted;
    std::optional<double> rbar;
    int deepest;
    int depth;
    bool reached;
  };
  const Case cases[] = {
      {0.85, 0.5, 30, 6, true},             // n / (n + 1): 6/7 is the first at .85
      {0.75, 0.5, 30, 3, true},             // exactly .75 at 3 counts
      {0.85, 0.5, 5, 5, false},             // 5/6 is short: the deepest
      {0.85, std::nullopt, 12, 12, false},  // no r-bar
      {0.5, -0.2, 12, 12, false},           // a negative r-bar reaches nothing
      {0.1, 0.2, 12, 1, true},              // one series is enough
  };
  for (const Case& k : cases) {
    const EpsTarget t = target_for_eps(k.wanted, k.rbar, k.deepest);
    EXPECT_EQ(t.depth, k.depth) << k.wanted;
    EXPECT_EQ(t.reached, k.reached) << k.wanted;
  }
  EXPECT_FALSE(eps(3, -0.5));  // 1 + 2 (-.5) = 0
  EXPECT_FALSE(eps(4, -0.5));
}

}  // namespace
}  // namespace velmar::selection
