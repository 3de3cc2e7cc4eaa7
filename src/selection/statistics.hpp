// Figures computed from the series themselves, for a collection that comes
// without a crossdating report: each series' correlation with the others
// and its mean sensitivity, the mean inter-series correlation (r-bar) and
// the expressed population signal (EPS) it gives at a depth.
//
// Values are taken as stored (both figures are free of scale). A missing
// ring is the value 0 and counts as a value, as in the field's libraries
// that read these files; a pair of rings that sums to 0 is left out of the
// sensitivity only.
#pragma once
#include <functional>
#include <optional>
#include <vector>

namespace velmar::selection {

// One series as read: its first year and its values, year by year.
struct SeriesValues {
  int first = 0;
  std::vector<float> values;
  int last() const { return first + static_cast<int>(values.size()) - 1; }
};

// In series order: entry k is row k + 1 of the series table.
using Collection = std::vector<SeriesValues>;

struct StatisticsRules {
  int min_shared = 30;     // years two series (or a series and the rest) must share
  int window_length = 50;  // years of a running r-bar window
  int window_step = 25;    // years from one window's start to the next
};

struct SeriesFigures {
  std::optional<double> corr;  // none: too few shared years, or no variance
  std::optional<double> sens;  // none: no pair of rings that counts
};

// Pearson correlation of x and y (equal lengths); none when either does
// not vary.
std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y);

// Mean of |2(x(t) - x(t-1)) / (x(t) + x(t-1))| over consecutive pairs,
// pairs that sum to 0 left out.
std::optional<double> mean_sensitivity(const std::vector<float>& values);

// Each series' correlation with the year-by-year mean of all the other
// series, over the years where at least one other series has a value, and
// its mean sensitivity.
std::vector<SeriesFigures> series_figures(const Collection& c, const StatisticsRules& rules = {});

// Mean of the correlations of every pair of series over the years they
// share within from..to, pairs sharing fewer than min_shared years (or
// without variance) left out; none when no pair counts.
std::optional<double> mean_pair_correlation(const Collection& c, int from, int to, const StatisticsRules& rules = {});

struct Window {
  int first = 0;
  int last = 0;
  std::optional<double> rbar;
};

// The running windows over first..last: full windows from first on, moved
// by the step, and when they do not reach last, one more that ends there.
// A span shorter than a window is one window.
std::vector<Window> running_windows(int first, int last, const StatisticsRules& rules = {});

// Index in windows of the window a year takes: the one whose centre is
// nearest, the earlier of two equally near.
int window_of_year(const std::vector<Window>& windows, int year);

// A pair of series (entries a < b of the collection) and their correlation
// over the years they share within a window.
struct PairCorrelation {
  int a = 0;
  int b = 0;
  double r = 0;
};

// For each window, every pair that shares at least min_shared years within
// it and varies there, in the order (a, b) ascending. Every pair of every
// window is held (at the capacity some 29 million), so runs take them as
// they come instead (visit_window_pairs, rbar_figures).
std::vector<std::vector<PairCorrelation>> window_pair_correlations(const Collection& c,
                                                                   const std::vector<Window>& windows,
                                                                   const StatisticsRules& rules = {});

// Hands every pair of every window to visit(window, a, b, r) as it comes,
// in no set order, holding none of them: the way to take pairs at any size.
void visit_window_pairs(const Collection& c, const std::vector<Window>& windows, const StatisticsRules& rules,
                        const std::function<void(int, int, int, double)>& visit);

// r-bar year by year over first..last (entry k is year first + k), each
// year taking its window's.
std::vector<std::optional<double>> running_rbar(const Collection& c, int first, int last,
                                                const StatisticsRules& rules = {});

// The whole span's r-bar and the running r-bar of first..last together,
// each pair's products taken once for both.
struct RbarFigures {
  std::optional<double> whole;
  std::vector<std::optional<double>> by_year;
};
RbarFigures rbar_figures(const Collection& c, int first, int last, const StatisticsRules& rules = {});

// n r / (1 + (n - 1) r); none when the denominator is 0 or below (a
// negative r-bar at a depth past its pole).
std::optional<double> eps(int n, double rbar);

struct EpsTarget {
  int depth = 0;
  bool reached = false;  // false: no depth up to the deepest reaches the EPS
};

// The smallest depth from 1 to deepest whose EPS at rbar reaches wanted;
// without one (or without a positive r-bar), the deepest depth, not reached.
EpsTarget target_for_eps(double wanted, std::optional<double> rbar, int deepest);

}  // namespace velmar::selection
