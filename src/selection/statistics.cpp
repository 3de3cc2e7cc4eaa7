#include "selection/statistics.hpp"

#include <algorithm>
#include <cmath>

namespace velmar::selection {

namespace {

// Two passes (means first, then the centred sums), so that values far from
// zero lose nothing to cancellation.
template <class X, class Y>
std::optional<double> correlate(const X* x, const Y* y, int n) {
  if (n < 1) return std::nullopt;
  double mx = 0, my = 0;
  for (int k = 0; k < n; ++k) {
    mx += double(x[k]);
    my += double(y[k]);
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int k = 0; k < n; ++k) {
    const double dx = double(x[k]) - mx, dy = double(y[k]) - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  if (sxx == 0 || syy == 0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

// The pair's correlation over the years both cover within from..to.
std::optional<double> pair_correlation(const SeriesValues& a, const SeriesValues& b, int from, int to, int min_shared) {
  const int start = std::max({a.first, b.first, from});
  const int end = std::min({a.last(), b.last(), to});
  const int n = end - start + 1;
  if (n < min_shared || n < 1) return std::nullopt;
  return correlate(a.values.data() + (start - a.first), b.values.data() + (start - b.first), n);
}

}  // namespace

std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
  return correlate(x.data(), y.data(), static_cast<int>(std::min(x.size(), y.size())));
}

std::optional<double> mean_sensitivity(const std::vector<float>& values) {
  double sum = 0;
  int pairs = 0;
  for (std::size_t t = 1; t < values.size(); ++t) {
    const double before = values[t - 1], now = values[t];
    if (now + before == 0) continue;
    sum += std::fabs(2 * (now - before) / (now + before));
    ++pairs;
  }
  if (pairs == 0) return std::nullopt;
  return sum / pairs;
}

std::vector<SeriesFigures> series_figures(const Collection& c, const StatisticsRules& rules) {
  std::vector<SeriesFigures> out(c.size());
  if (c.empty()) return out;
  int first = c[0].first, last = c[0].last();
  for (const SeriesValues& s : c) {
    first = std::min(first, s.first);
    last = std::max(last, s.last());
  }
  // Year by year, the sum and count of every series; a series' others are
  // the year's total without it.
  const std::size_t years = static_cast<std::size_t>(std::max(last - first + 1, 0));
  std::vector<double> sum(years, 0.0);
  std::vector<int> count(years, 0);
  for (const SeriesValues& s : c)
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(s.first - first) + k;
      sum[at] += s.values[k];
      ++count[at];
    }
  std::vector<double> own, others;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const SeriesValues& s = c[i];
    own.clear();
    others.clear();
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(s.first - first) + k;
      if (count[at] < 2) continue;
      own.push_back(s.values[k]);
      others.push_back((sum[at] - s.values[k]) / (count[at] - 1));
    }
    if (static_cast<int>(own.size()) >= rules.min_shared) out[i].corr = pearson(own, others);
    out[i].sens = mean_sensitivity(s.values);
  }
  return out;
}

std::optional<double> mean_pair_correlation(const Collection& c, int from, int to, const StatisticsRules& rules) {
  double sum = 0;
  long long pairs = 0;
  for (std::size_t i = 0; i < c.size(); ++i)
    for (std::size_t j = i + 1; j < c.size(); ++j)
      if (auto r = pair_correlation(c[i], c[j], from, to, rules.min_shared)) {
        sum += *r;
        ++pairs;
      }
  if (pairs == 0) return std::nullopt;
  return sum / double(pairs);
}

std::vector<std::vector<PairCorrelation>> window_pair_correlations(const Collection& c,
                                                                   const std::vector<Window>& windows,
                                                                   const StatisticsRules& rules) {
  std::vector<std::vector<PairCorrelation>> out(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w)
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = i + 1; j < c.size(); ++j)
        if (auto r = pair_correlation(c[i], c[j], windows[w].first, windows[w].last, rules.min_shared))
          out[w].push_back({static_cast<int>(i), static_cast<int>(j), *r});
  return out;
}

std::vector<Window> running_windows(int first, int last, const StatisticsRules& rules) {
  std::vector<Window> out;
  if (last < first) return out;
  const int length = std::max(rules.window_length, 1), step = std::max(rules.window_step, 1);
  if (last - first + 1 <= length) return {{first, last, std::nullopt}};
  int start = first;
  for (; start + length - 1 <= last; start += step) out.push_back({start, start + length - 1, std::nullopt});
  if (out.back().last < last) out.push_back({last - length + 1, last, std::nullopt});
  return out;
}

int window_of_year(const std::vector<Window>& windows, int year) {
  int best = 0;
  // Twice the distance to a centre, in whole numbers.
  long long best_distance = -1;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const long long distance = std::llabs(2LL * year - windows[k].first - windows[k].last);
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<int>(k);
      best_distance = distance;
    }
  }
  return best;
}

std::vector<std::optional<double>> running_rbar(const Collection& c, int first, int last,
                                                const StatisticsRules& rules) {
  std::vector<Window> windows = running_windows(first, last, rules);
  const std::vector<std::vector<PairCorrelation>> pairs = window_pair_correlations(c, windows, rules);
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (pairs[w].empty()) continue;
    double sum = 0;
    for (const PairCorrelation& p : pairs[w]) sum += p.r;
    windows[w].rbar = sum / double(pairs[w].size());
  }
  std::vector<std::optional<double>> out;
  for (int year = first; year <= last; ++year) out.push_back(windows[window_of_year(windows, year)].rbar);
  return out;
}

std::optional<double> eps(int n, double rbar) {
  const double denominator = 1 + (n - 1) * rbar;
  // Past the pole of a negative r-bar the formula means nothing.
  if (denominator <= 0) return std::nullopt;
  return n * rbar / denominator;
}

EpsTarget target_for_eps(double wanted, std::optional<double> rbar, int deepest) {
  if (rbar && *rbar > 0)
    for (int n = 1; n <= deepest; ++n)
      if (auto e = eps(n, *rbar); e && *e >= wanted) return {n, true};
  return {deepest, false};
}

}  // namespace velmar::selection
