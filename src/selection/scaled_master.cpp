/*
 * Correlates each series with the mean of the others after dividing every series by its own mean,
 * so that fast-growing trees do not dominate. A first pass finds the common span and the means, a
 * second sums the scaled values by year, and a third takes each series back out of those sums.
 */
#include "selection/scaled_master.hpp"

#include <algorithm>

namespace velmar::selection {

std::vector<SeriesFigures> series_figures_scaled_master(const Collection& c, const StatisticsRules& rules) {
  std::vector<SeriesFigures> out(c.size());
  if (c.empty()) return out;
  int first = c[0].first, last = c[0].last();
  std::vector<double> mean(c.size(), 0.0);
  for (std::size_t i = 0; i < c.size(); ++i) {
    first = std::min(first, c[i].first);
    last = std::max(last, c[i].last());
    double sum = 0;
    for (float v : c[i].values) sum += v;
    if (!c[i].values.empty()) mean[i] = sum / double(c[i].values.size());
  }
  // Divides by the mean, so callers must first rule out a mean of 0, which an empty series also
  // has.
  auto scaled = [&](std::size_t i, std::size_t k) { return double(c[i].values[k]) / mean[i]; };
  const std::size_t years = static_cast<std::size_t>(std::max(last - first + 1, 0));
  std::vector<double> sum(years, 0.0);
  std::vector<int> count(years, 0);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (mean[i] == 0) continue;
    for (std::size_t k = 0; k < c[i].values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(c[i].first - first) + k;
      sum[at] += scaled(i, k);
      ++count[at];
    }
  }
  std::vector<double> own, others;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const SeriesValues& s = c[i];
    const bool in_master = mean[i] != 0;
    own.clear();
    others.clear();
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(s.first - first) + k;
      const int n = count[at] - (in_master ? 1 : 0);
      if (n < 1) continue;
      own.push_back(s.values[k]);
      // With scaled values 1.5 and 0.5 in a year, the sum is 2.0 and the first series is compared
      // with (2.0 - 1.5) / 1 = 0.5.
      others.push_back((sum[at] - (in_master ? scaled(i, k) : 0.0)) / n);
    }
    // Too few shared years leave the correlation unset, while the sensitivity needs no other
    // series.
    if (static_cast<int>(own.size()) >= rules.min_shared) out[i].corr = pearson(own, others);
    out[i].sens = mean_sensitivity(s.values);
  }
  return out;
}

}  // namespace velmar::selection
