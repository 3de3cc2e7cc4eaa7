/*
 * Runs the tree statistics for a whole run and judges selections by them. tree_and_rbar_figures
 * comes first: it assigns rows to trees, sums pair correlations by window and spreads the window
 * figures over the years. tree_selection combines those figures with a set of chosen rows into EPS
 * and SSS by year, which reliable_period then reduces to starting years. target_for_sss repeats
 * selection and judgement for rising targets. Year lists are indexed from span.first, so the same
 * span must be passed throughout.
 */
#include "selection/tree_run.hpp"

#include <algorithm>
#include <memory>

#include "selection/seldep.hpp"

namespace velmar::selection {

namespace {

// Every row gets its tree, also rows the data file gave no values for (a
// report that lists more series): the selection counts them.
void group_rows(TreeFigures& f, const SeriesTable& rows, int ns, const IdsRule& ids,
                const std::vector<TreeCore>& said) {
  for (int i = 1; i <= ns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // A tree named by the data file wins over the identifier, and the row number is the last
    // resort. said may be shorter than ns; rows beyond it go by the other two rules.
    TreeCore m = k < said.size() && !said[k].tree.empty() ? said[k]
                 : ids.given()                            ? tree_core_of(rows[i].id, ids)
                                                          : TreeCore{std::to_string(i), std::string()};
    // A blank identifier names no tree: the series stands alone.
    if (m.tree.empty()) m.tree = "(series " + std::to_string(i) + ")";
    f.members.push_back(m);
  }
  f.grouping = group_trees(f.members);
}

}  // namespace

// Takes the same full pass and drops the yearly r-bar; a caller needing both should call
// tree_and_rbar_figures once.
TreeFigures compute_tree_figures(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                 const IdsRule& ids, const StatisticsRules& rules, const std::vector<TreeCore>& said) {
  return tree_and_rbar_figures(c, rows, ns, span, ids, rules, said).trees;
}

TreeAndRbarFigures tree_and_rbar_figures(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                         const IdsRule& ids, const StatisticsRules& rules,
                                         const std::vector<TreeCore>& said) {
  TreeAndRbarFigures out;
  TreeFigures& f = out.trees;
  // Grouping must be complete before the sums are made: each TreeWindowSums keeps a pointer to
  // f.grouping and sizes its arrays by the number of trees.
  group_rows(f, rows, ns, ids, said);
  f.windows = running_windows(span.first, span.last, rules);
  const std::size_t windows = f.windows.size();
  std::vector<TreeWindowSums> sums(windows, TreeWindowSums(f.grouping));
  std::vector<double> rbar_sum(windows, 0);
  std::vector<long long> rbar_pairs(windows, 0);
  // Each pair feeds both the split by tree and the plain r-bar, so the pairs are visited once and
  // not stored.
  visit_window_pairs(c, f.windows, rules, [&](int w, int a, int b, double r) {
    const std::size_t at = static_cast<std::size_t>(w);
    sums[at].add(a, b, r);
    rbar_sum[at] += r;
    ++rbar_pairs[at];
  });
  std::vector<std::optional<double>> rbar(windows);
  for (std::size_t w = 0; w < windows; ++w) {
    f.by_window.push_back(sums[w].figures());
    // A window without a pair keeps an empty r-bar instead of dividing by zero.
    if (rbar_pairs[w] > 0) rbar[w] = rbar_sum[w] / double(rbar_pairs[w]);
  }
  // Years that share a window repeat its figures, which gives the lists one entry per year of the
  // span.
  for (int year = span.first; year <= span.last; ++year) {
    const std::size_t w = static_cast<std::size_t>(window_of_year(f.windows, year));
    const TreeWindow& t = f.by_window[w];
    f.rbar_bt.push_back(t.rbar_bt);
    f.rbar_wt.push_back(t.rbar_wt);
    f.r_eff.push_back(t.r_eff);
    out.rbar_by_year.push_back(rbar[w]);
  }
  f.trees_collection = trees_by_year(c, f.grouping, span.first, span.last);
  return out;
}

TreeSelection tree_selection(const Collection& c, const TreeFigures& f, YearSpan span,
                             const std::vector<bool>& chosen) {
  TreeSelection s;
  // trees_by_year reads an empty list as every series. Filling up with false makes an empty choice
  // mean no series, and also drops rows that have no values in c.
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
  // reliable_from gives a position, not a year: position 12 in a span from 1850 is 1862.
  if (auto k = reliable_from({&s.eps_collection}, threshold)) p.collection_from = span.first + *k;
  if (auto k = reliable_from({&s.eps_selection, &s.sss}, threshold)) p.selection_from = span.first + *k;
  // The minimum covers the whole span, including years before the reliable period.
  for (const auto& v : s.sss)
    if (v && (!p.sss_min || *v < *p.sss_min)) p.sss_min = v;
  return p;
}

SssTarget target_for_sss(double wanted, const Collection& c, const TreeFigures& f, YearSpan span, int ns,
                         const Parameters& p, const SeriesTable& rows, bool depth_in_trees) {
  const std::vector<int>* tree_of = depth_in_trees ? &f.grouping.tree_of : nullptr;
  auto years = std::make_unique<YearTable>();
  years->grow(span.years());
  SelectionStatus status('_');
  status.grow(ns);
  // This count, made before any selection, gives the depth of the collection in trees or series,
  // as tree_of says.
  DEPCNT(span, ns, years->depth, status, rows, 'A', tree_of);
  const DepthColumn collection = years->depth;
  int deepest = 0;
  for (int pos = 1; pos <= span.years(); ++pos) deepest = std::max(deepest, collection[pos]);
  SssTarget out;
  // Targets rise by one, so the first that passes is the smallest. With a deepest depth of 0,
  // target 1 is still tried; no year is judged and it counts as reached, without a lowest SSS.
  for (int target = 1; target <= std::max(deepest, 1); ++target) {
    // Depths and statuses are set back for each target, so that no pass builds on the selection of
    // the one before.
    years->depth = collection;
    for (int i = 1; i <= ns; ++i) status[i] = 'X';
    Parameters q = p;
    q.target = target;
    select_series(span, ns, q, *years, rows, status, tree_of);
    std::vector<bool> chosen;
    // Any status other than the 'X' set above counts as selected.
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
      // Adjoining years extend the last run: failures in 1890, 1891 and 1893 give 1890-1891 and
      // 1893-1893. A year skipped above also ends a run.
      if (!out.not_kept.empty() && out.not_kept.back().second == year - 1)
        out.not_kept.back().second = year;
      else
        out.not_kept.emplace_back(year, year);
    }
    if (out.reached) return out;
  }
  // Reached only when every target failed; out then describes the last one tried, the deepest.
  return out;
}

}  // namespace velmar::selection
