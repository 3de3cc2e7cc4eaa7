#include "selection/scaled_master.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::selection {
namespace {

// The scaled master is the plain master of the series each divided by its
// mean (a series' own scale does not move its correlation). A series of
// zeros (mean 0) stays out of every master instead of dividing by 0, and
// series of other scales weigh alike, where plainly the widest dominates.
TEST(ScaledMaster, EachOtherSeriesDividedByItsMean) {
  const StatisticsRules rules{3, 4, 2};
  const Collection c{{1, {4, 12, 20, 28, 9}},
                     {2, {3.5f, 2.5f, 1.5f, 0.5f}},
                     {1, {1, 2, 2, 1, 3}},
                     {1, {0, 0, 0, 0, 0}},
                     {1, {30, 10, 60, 20, 50}}};
  Collection divided;
  for (std::size_t i : {0u, 1u, 2u, 4u}) {
    SeriesValues s = c[i];
    double sum = 0;
    for (float v : s.values) sum += v;
    for (float& v : s.values) v = static_cast<float>(v / (sum / double(s.values.size())));
    divided.push_back(s);
  }
  const std::vector<SeriesFigures> scaled = series_figures_scaled_master(c, rules);
  const std::vector<SeriesFigures> want = series_figures(divided, rules);
  const std::vector<SeriesFigures> plain = series_figures(c, rules);
  const std::size_t at[] = {0, 1, 2, 4};
  for (std::size_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(scaled[at[k]].corr && want[k].corr) << k;
    EXPECT_NEAR(*scaled[at[k]].corr, *want[k].corr, 1e-6) << at[k];
  }
  EXPECT_FALSE(scaled[3].corr);
  EXPECT_GT(std::fabs(*plain[2].corr - *scaled[2].corr), 1e-3);
}

}  // namespace
}  // namespace velmar::selection
