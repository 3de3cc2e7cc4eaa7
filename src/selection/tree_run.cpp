#include "selection/tree_run.hpp"

#include <algorithm>
#include <memory>

#include "selection/seldep.hpp"

namespace velmar::selection {

TreeFigures compute_tree_figures(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                 const IdsRule& ids, const StatisticsRules& rules, const std::vector<TreeCore>& said) {
  const std::vector<Window> windows = running_windows(span.first, span.last, rules);
  return tree_figures_from_pairs(c, rows, ns, span, ids, windows, window_pair_correlations(c, windows, rules), said);
}

std::vector<std::optional<double>> rbar_from_pairs(const std::vector<Window>& windows,
                                                   const std::vector<std::vector<PairCorrelation>>& pairs,
                                                   YearSpan span) {
  std::vector<std::optional<double>> by_window(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (pairs[w].empty()) continue;
    double sum = 0;
    for (const PairCorrelation& p : pairs[w]) sum += p.r;
    by_window[w] = sum / double(pairs[w].size());
  }
  std::vector<std::optional<double>> out;
  for (int year = span.first; year <= span.last; ++year)
    out.push_back(by_window[static_cast<std::size_t>(window_of_year(windows, year))]);
  return out;
}

TreeFigures tree_figures_from_pairs(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                    const IdsRule& ids, const std::vector<Window>& windows,
                                    const std::vector<std::vector<PairCorrelation>>& pairs,
                                    const std::vector<TreeCore>& said) {
  TreeFigures f;
  // Every row gets its tree, also rows the data file gave no values for
  // (a report that lists more series): the selection counts them.
  for (int i = 1; i <= ns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    TreeCore m = k < said.size() && !said[k].tree.empty() ? said[k]
                 : ids.given()                            ? tree_core_of(rows[i].id, ids)
                                                          : TreeCore{std::to_string(i), std::string()};
    // A blank identifier names no tree: the series stands alone.
    if (m.tree.empty()) m.tree = "(series " + std::to_string(i) + ")";
    f.members.push_back(m);
  }
  f.grouping = group_trees(f.members);
  f.windows = windows;
  f.by_window = tree_windows(pairs, f.grouping);
  const std::vector<TreeWindow>& figures = f.by_window;
  for (int year = span.first; year <= span.last; ++year) {
    const TreeWindow& w = figures[static_cast<std::size_t>(window_of_year(windows, year))];
    f.rbar_bt.push_back(w.rbar_bt);
    f.rbar_wt.push_back(w.rbar_wt);
    f.r_eff.push_back(w.r_eff);
  }
  f.trees_collection = trees_by_year(c, f.grouping, span.first, span.last);
  return f;
}

TreeSelection tree_selection(const Collection& c, const TreeFigures& f, YearSpan span,
                             const std::vector<bool>& chosen) {
  TreeSelection s;
  std::vector<bool> none_missing = chosen;
  none_missing.resize(c.size(), false);
  s.trees = trees_by_year(c, f.grouping, span.first, span.last, none_missing);
  for (std::size_t k = 0; k < s.trees.size(); ++k) {
    const std::optional<double> r = f.r_eff[k];
    const int big_n = f.trees_collection[k], n = s.trees[k];
    s.eps_collection.push_back(r ? eps(big_n, *r) : std::nullopt);
    s.eps_selection.push_back(r ? eps(n, *r) : std::nullopt);
    s.sss.push_back(sss(n, big_n, r));
  }
  return s;
}

ReliablePeriod reliable_period(const TreeSelection& s, YearSpan span, double threshold) {
  ReliablePeriod p;
  p.threshold = threshold;
  if (auto k = reliable_from({&s.eps_collection}, threshold)) p.collection_from = span.first + *k;
  if (auto k = reliable_from({&s.eps_selection, &s.sss}, threshold)) p.selection_from = span.first + *k;
  for (const auto& v : s.sss)
    if (v && (!p.sss_min || *v < *p.sss_min)) p.sss_min = v;
  return p;
}

SssTarget target_for_sss(double wanted, const Collection& c, const TreeFigures& f, YearSpan span, int ns,
                         const Parameters& p, const SeriesTable& rows, bool depth_in_trees) {
  const std::vector<int>* tree_of = depth_in_trees ? &f.grouping.tree_of : nullptr;
  auto years = std::make_unique<YearTable>();
  SelectionStatus status('_');
  DEPCNT(span, ns, years->depth, status, rows, 'A', tree_of);
  const DepthColumn collection = years->depth;
  int deepest = 0;
  for (int pos = 1; pos <= span.years(); ++pos) deepest = std::max(deepest, collection[pos]);
  SssTarget out;
  for (int target = 1; target <= std::max(deepest, 1); ++target) {
    years->depth = collection;
    for (int i = 1; i <= ns; ++i) status[i] = 'X';
    Parameters q = p;
    q.target = target;
    select_series(span, ns, q, *years, rows, status, tree_of);
    std::vector<bool> chosen;
    for (int i = 1; i <= ns; ++i) chosen.push_back(status[i] != 'X');
    const TreeSelection s = tree_selection(c, f, span, chosen);
    out = SssTarget{target, true, std::nullopt, {}};
    for (int pos = 1; pos <= span.years(); ++pos) {
      const std::optional<double> v = s.sss[static_cast<std::size_t>(pos - 1)];
      // A year without an r-bar cannot be judged.
      if (collection[pos] < target || !v) continue;
      if (!out.lowest || *v < *out.lowest) out.lowest = v;
      if (*v >= wanted) continue;
      out.reached = false;
      const int year = span.first + pos - 1;
      if (!out.not_kept.empty() && out.not_kept.back().second == year - 1)
        out.not_kept.back().second = year;
      else
        out.not_kept.emplace_back(year, year);
    }
    if (out.reached) return out;
  }
  return out;
}

}  // namespace velmar::selection
