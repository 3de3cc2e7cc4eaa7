// Figures that count trees rather than cores: which tree each series comes
// from, depth in trees, r-bar between and within trees, the effective r-bar
// and EPS they give, the subsample signal strength (SSS) of a selection, the
// period a chronology can be trusted, and the chronology of the selection.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "selection/statistics.hpp"

namespace velmar::selection {

// How tree and core come from an identifier: not at all (every series is
// its own tree), by character counts of site, tree and core, or by the
// automatic rule (tree_core_of).
struct IdsRule {
  enum class Kind { None, Counts, Auto };
  Kind kind = Kind::None;
  int site = 0, tree = 0, core = 0;
  bool given() const { return kind != Kind::None; }
};

struct TreeCore {
  std::string tree;  // with the site in front, so that trees of two sites differ
  std::string core;
};

// Counts: the tree is the first site + tree characters, the core the next
// core characters. Auto: a trailing run of letters is the core; else the
// last digit of a trailing run of two digits or more; else the identifier
// is the tree and the core is empty. Blanks at either end are dropped.
// None: the identifier is the tree.
TreeCore tree_core_of(const std::string& id, const IdsRule& rule);

// Entry k the tree number of series k, trees numbered from 0 in the order
// they first appear.
struct Grouping {
  std::vector<int> tree_of;
  std::vector<std::string> tree_names;
  int trees() const { return static_cast<int>(tree_names.size()); }
};
Grouping group_trees(const std::vector<TreeCore>& members);

// Every series its own tree.
Grouping one_tree_each(int series);

// The figures of one running window.
struct TreeWindow {
  std::optional<double> rbar_bt, rbar_wt, c_eff, r_eff;
  int trees = 0;  // trees with a pair of cores from different trees
};

// From the pairs of each window (window_pair_correlations): rbar_bt the
// mean r of pairs from different trees; the trees counted are those in such
// a pair; tree i counts c_i = 0.5 + sqrt(0.25 + 2 p_i) cores for its p_i
// pairs within it (1 without one); c_eff = 1 / mean(1 / c_i); rbar_wt the
// mean r of the pairs within counted trees; r_eff = rbar_bt / (rbar_wt +
// (1 - rbar_wt) / c_eff), or rbar_bt without a pair within a tree.
std::vector<TreeWindow> tree_windows(const std::vector<std::vector<PairCorrelation>>& pairs, const Grouping& g);
TreeWindow tree_window(const std::vector<PairCorrelation>& pairs, const Grouping& g);

// The same figures from one window's pairs taken as they come, in any
// order: sums by tree, never the pairs themselves.
class TreeWindowSums {
 public:
  explicit TreeWindowSums(const Grouping& g);
  void add(int a, int b, double r);
  TreeWindow figures() const;

 private:
  const Grouping* g_;
  std::vector<char> counted_;       // in a pair with another tree
  std::vector<long long> within_;   // pairs within the tree
  std::vector<double> within_sum_;  // their r
  double between_sum_ = 0;
  long long between_ = 0;
};

// Trees with at least one of the chosen series covering each year of
// first..last (entry k is year first + k); chosen empty: every series.
std::vector<int> trees_by_year(const Collection& c, const Grouping& g, int first, int last,
                               const std::vector<bool>& chosen = {});

// n (1 + (N - 1) r) / (N (1 + (n - 1) r)); none without an r, without
// trees in the collection or with a denominator of 0 or below.
std::optional<double> sss(int n, int big_n, std::optional<double> r);

// The first year k (index into the lists) from which every list holds a
// value of at least c to the end; none when the last year already fails.
std::optional<int> reliable_from(const std::vector<const std::vector<std::optional<double>>*>& lists, double c);

// Tukey's biweight mean, one step from the median: u = (x - median) /
// (9 MAD + 1e-6), weight (1 - u^2)^2 for |u| <= 1, else 0; none for no
// values.
std::optional<double> biweight_mean(std::vector<double> values);

// The chronology of the chosen series year by year over first..last.
struct ChronologyYear {
  int year = 0;
  std::optional<double> mean, biweight;
  int cores = 0, trees = 0;
};
std::vector<ChronologyYear> chronology(const Collection& c, const Grouping& g, const std::vector<bool>& chosen,
                                       int first, int last);

}  // namespace velmar::selection
