/*
 * Supplies the arithmetic by trees, from identifiers to the yearly chronology. tree_core_of splits
 * an identifier and group_trees numbers the trees; the resulting Grouping is indexed by series and
 * must have an entry for every series of the Collection used with it. TreeWindowSums gathers pair
 * correlations and gives the effective r-bar that sss takes. trees_by_year counts depth, and
 * chronology joins that depth to the means of the chosen series. Figures that cannot be formed are
 * returned as empty optionals.
 */
#include "selection/tree_statistics.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace velmar::selection {

namespace {

std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The cast matters: isalpha and isdigit are undefined for negative char values, which non-ASCII
// bytes can be.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Needs at least one value and reorders v, so callers pass a working copy. For {4, 1, 3, 2} the
// upper middle is 3, the largest value before it is 2, and the median is 2.5.
double median_of(std::vector<double>& v) {
  const std::size_t n = v.size(), half = n / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half), v.end());
  const double upper = v[half];
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

}  // namespace

TreeCore tree_core_of(const std::string& id, const IdsRule& rule) {
  const std::string s = trim(id);
  switch (rule.kind) {
    case IdsRule::Kind::None: return {s, std::string()};
    case IdsRule::Kind::Counts: {
      const std::size_t tree_end = static_cast<std::size_t>(rule.site + rule.tree);
      const std::string tree = s.substr(0, std::min(tree_end, s.size()));
      const std::string core =
          tree_end < s.size() ? s.substr(tree_end, static_cast<std::size_t>(rule.core)) : std::string();
      // The cut can leave blanks at the ends: with counts 3, 2, 1, "ABC1 A" gives tree "ABC1" and
      // core "A". Without this trim "ABC1 " would be a different tree from "ABC1".
      return {trim(tree), trim(core)};
    }
    case IdsRule::Kind::Auto: break;
  }
  std::size_t end = s.size();
  while (end > 0 && is_letter(s[end - 1])) --end;
  // "ABC12A" gives tree ABC12 and core A. An identifier of letters alone has end 0 and is not
  // split here, since its tree would be empty.
  if (end < s.size() && end > 0) return {s.substr(0, end), s.substr(end)};
  std::size_t digits = s.size();
  while (digits > 0 && is_digit(s[digits - 1])) --digits;
  // "ABC123" gives tree ABC12 and core 3, while "ABC1" stays whole: its only digit is taken as
  // part of the tree.
  if (s.size() - digits >= 2) return {s.substr(0, s.size() - 1), s.substr(s.size() - 1)};
  return {s, std::string()};
}

Grouping group_trees(const std::vector<TreeCore>& members) {
  Grouping g;
  std::map<std::string, int> number;
  for (const TreeCore& m : members) {
    // The next free number is the count of names so far, so a tree's number is also its index in
    // tree_names. Trees A, B, A give 0, 1, 0. Names must match exactly, and the core plays no
    // part.
    auto [at, fresh] = number.try_emplace(m.tree, g.trees());
    if (fresh) g.tree_names.push_back(m.tree);
    g.tree_of.push_back(at->second);
  }
  return g;
}

Grouping one_tree_each(int series) {
  Grouping g;
  for (int k = 0; k < series; ++k) {
    g.tree_of.push_back(k);
    g.tree_names.push_back(std::to_string(k + 1));
  }
  return g;
}

// Only the address of g is kept, so the grouping must outlive this object and stay unchanged while
// pairs are added.
TreeWindowSums::TreeWindowSums(const Grouping& g)
    : g_(&g), counted_(g.tree_names.size(), 0), within_(g.tree_names.size(), 0), within_sum_(g.tree_names.size(), 0) {}

void TreeWindowSums::add(int a, int b, double r) {
  const std::size_t ta = static_cast<std::size_t>(g_->tree_of[static_cast<std::size_t>(a)]);
  const std::size_t tb = static_cast<std::size_t>(g_->tree_of[static_cast<std::size_t>(b)]);
  // Pairs within a tree are summed even if the tree has not yet met another one; figures() leaves
  // such trees out at the end, which is why the order of pairs does not matter.
  if (ta == tb) {
    ++within_[ta];
    within_sum_[ta] += r;
    return;
  }
  between_sum_ += r;
  ++between_;
  counted_[ta] = counted_[tb] = 1;
}

TreeWindow TreeWindowSums::figures() const {
  TreeWindow w;
  // Without a pair between trees there is no r-bar to correct; all figures stay empty and trees
  // stays 0, which also avoids dividing by zero below.
  if (between_ == 0) return w;
  w.rbar_bt = between_sum_ / double(between_);
  double inverse_cores = 0, within_sum = 0;
  long long within_pairs = 0;
  for (std::size_t t = 0; t < counted_.size(); ++t) {
    if (!counted_[t]) continue;
    ++w.trees;
    // Inverts p = c (c - 1) / 2, the number of pairs among c cores: 3 pairs give 0.5 + sqrt(6.25)
    // = 3 cores. Pairs missing from the window make the result fractional.
    const double cores = within_[t] > 0 ? 0.5 + std::sqrt(0.25 + 2.0 * double(within_[t])) : 1.0;
    inverse_cores += 1 / cores;
    within_sum += within_sum_[t];
    within_pairs += within_[t];
  }
  // Harmonic mean of the cores per tree: trees of 3 and 1 cores give 2 / (1/3 + 1) = 1.5.
  w.c_eff = double(w.trees) / inverse_cores;
  // Each tree counts one core here, so c_eff is 1 and the full formula would give rbar_bt for any
  // rbar_wt.
  if (within_pairs == 0) {
    w.r_eff = w.rbar_bt;
    return w;
  }
  w.rbar_wt = within_sum / double(within_pairs);
  // With rbar_bt 0.4, rbar_wt 0.7 and c_eff 1.5 this is 0.4 / (0.7 + 0.2) = 0.444.
  w.r_eff = *w.rbar_bt / (*w.rbar_wt + (1 - *w.rbar_wt) / *w.c_eff);
  return w;
}

TreeWindow tree_window(const std::vector<PairCorrelation>& pairs, const Grouping& g) {
  TreeWindowSums sums(g);
  for (const PairCorrelation& p : pairs) sums.add(p.a, p.b, p.r);
  return sums.figures();
}

std::vector<TreeWindow> tree_windows(const std::vector<std::vector<PairCorrelation>>& pairs, const Grouping& g) {
  std::vector<TreeWindow> out;
  out.reserve(pairs.size());
  for (const auto& window : pairs) out.push_back(tree_window(window, g));
  return out;
}

std::vector<int> trees_by_year(const Collection& c, const Grouping& g, int first, int last,
                               const std::vector<bool>& chosen) {
  // A span whose last year precedes its first gives an empty list.
  const int years = std::max(last - first + 1, 0);
  std::vector<int> out(static_cast<std::size_t>(years), 0);
  std::vector<std::vector<int>> by_tree(g.tree_names.size());
  for (std::size_t k = 0; k < c.size(); ++k)
    if (chosen.empty() || (k < chosen.size() && chosen[k]))
      by_tree[static_cast<std::size_t>(g.tree_of[k])].push_back(int(k));
  for (const std::vector<int>& members : by_tree) {
    // Flags rather than counts: two cores of one tree in the same year add one tree, not two.
    std::vector<char> covered(static_cast<std::size_t>(years), 0);
    for (int k : members) {
      const SeriesValues& s = c[static_cast<std::size_t>(k)];
      for (int y = std::max(s.first, first); y <= std::min(s.last(), last); ++y)
        covered[static_cast<std::size_t>(y - first)] = 1;
    }
    for (int k = 0; k < years; ++k) out[static_cast<std::size_t>(k)] += covered[static_cast<std::size_t>(k)];
  }
  return out;
}

// For n = 5, N = 20 and r = 0.4 the result is 5 * 8.6 / (20 * 2.6) = 0.827. A year with no
// selected tree gives 0 for r below 1, not an empty value, so it counts as a failed year.
std::optional<double> sss(int n, int big_n, std::optional<double> r) {
  if (!r || big_n <= 0) return std::nullopt;
  const double denominator = double(big_n) * (1 + (n - 1) * *r);
  if (denominator <= 0) return std::nullopt;
  return double(n) * (1 + (big_n - 1) * *r) / denominator;
}

std::optional<int> reliable_from(const std::vector<const std::vector<std::optional<double>>*>& lists, double c) {
  if (lists.empty()) return std::nullopt;
  std::size_t years = lists[0]->size();
  // Lists of unequal length are compared up to the end of the shortest.
  for (const auto* l : lists) years = std::min(years, l->size());
  std::optional<int> from;
  // Walks back from the last year and stops at the first failure, a missing value included. With c
  // = 0.85, the values 0.9, 0.8, 0.86, 0.9 give 2: the good year at 0 lies before a failure.
  for (std::size_t k = years; k-- > 0;) {
    for (const auto* l : lists)
      if (!(*l)[k] || *(*l)[k] < c) return from;
    from = static_cast<int>(k);
  }
  return from;
}

std::optional<double> biweight_mean(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  // median_of reorders its argument, so it works on this copy, which is then reused for the
  // deviations from the median.
  std::vector<double> work = values;
  const double median = median_of(work);
  for (std::size_t k = 0; k < values.size(); ++k) work[k] = std::fabs(values[k] - median);
  const double mad = median_of(work);
  double weighted = 0, weights = 0;
  for (double x : values) {
    // The small constant keeps the division defined when the MAD is 0. For {1, 1, 1, 5} the median
    // is 1, and the 5 gets a huge u and is left out.
    const double u = (x - median) / (9 * mad + 1e-6);
    if (std::fabs(u) > 1) continue;
    const double w = (1 - u * u) * (1 - u * u);
    weighted += w * x;
    weights += w;
  }
  if (weights == 0) return median;
  return weighted / weights;
}

std::vector<ChronologyYear> chronology(const Collection& c, const Grouping& g, const std::vector<bool>& chosen,
                                       int first, int last) {
  const std::vector<int> trees = trees_by_year(c, g, first, last, chosen);
  std::vector<ChronologyYear> out;
  std::vector<double> values;
  for (int y = first; y <= last; ++y) {
    values.clear();
    for (std::size_t k = 0; k < c.size(); ++k) {
      const SeriesValues& s = c[k];
      if (k < chosen.size() && chosen[k] && s.first <= y && y <= s.last())
        values.push_back(double(s.values[static_cast<std::size_t>(y - s.first)]));
    }
    ChronologyYear year;
    year.year = y;
    year.cores = static_cast<int>(values.size());
    year.trees = trees[static_cast<std::size_t>(y - first)];
    // mean and biweight are set together or not at all; a year no chosen series covers still gets
    // an entry, with 0 cores, so the list has no gaps.
    if (!values.empty()) {
      double sum = 0;
      for (double v : values) sum += v;
      year.mean = sum / double(values.size());
      year.biweight = biweight_mean(values);
    }
    out.push_back(year);
  }
  return out;
}

}  // namespace velmar::selection
