// The figures by trees of one run: what the collection gives before the
// selection, the target for an SSS, and what a selection keeps.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "selection/statistics.hpp"
#include "selection/tables.hpp"
#include "selection/tree_statistics.hpp"

namespace velmar::selection {

struct TreeFigures {
  std::vector<TreeCore> members;  // of rows 1..ns at 0..ns-1, with or without values
  Grouping grouping;
  // Year first + k at k.
  std::vector<std::optional<double>> rbar_bt, rbar_wt, r_eff;
  std::vector<int> trees_collection;
  // The running windows and their figures, for the run record.
  std::vector<Window> windows;
  std::vector<TreeWindow> by_window;
};

// A series' tree and core are those its file gives (said, by series; a
// tree given), else those of its identifier by the ids rule; without one it
// is its own tree, named by its number.
TreeFigures compute_tree_figures(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                 const IdsRule& ids, const StatisticsRules& rules = {},
                                 const std::vector<TreeCore>& said = {});
// The same and the running r-bar year by year (as running_rbar gives it)
// from one pass over the windows' pairs, none of them held.
struct TreeAndRbarFigures {
  TreeFigures trees;
  std::vector<std::optional<double>> rbar_by_year;
};
TreeAndRbarFigures tree_and_rbar_figures(const Collection& c, const SeriesTable& rows, int ns, YearSpan span,
                                         const IdsRule& ids, const StatisticsRules& rules = {},
                                         const std::vector<TreeCore>& said = {});

// The year-by-year figures of a selection (chosen[k]: row k + 1 selected).
struct TreeSelection {
  std::vector<int> trees;
  std::vector<std::optional<double>> eps_collection, eps_selection, sss;
};
TreeSelection tree_selection(const Collection& c, const TreeFigures& f, YearSpan span, const std::vector<bool>& chosen);

// The reliable period: years from which the collection's EPS (or the
// selection's EPS and SSS) stay at or above the threshold; the lowest SSS.
struct ReliablePeriod {
  double threshold = 0.85;
  std::optional<int> collection_from, selection_from;  // years
  std::optional<double> sss_min;
};
ReliablePeriod reliable_period(const TreeSelection& s, YearSpan span, double threshold);

struct SssTarget {
  int target = 0;
  bool reached = false;
  std::optional<double> lowest;               // the lowest SSS over the years judged
  std::vector<std::pair<int, int>> not_kept;  // runs of years below the SSS wanted
};

// The smallest target from 1 to the deepest year's depth whose selection
// keeps SSS at wanted or above in every year where the collection has that
// depth; without one, the deepest. Rows must carry their scores.
SssTarget target_for_sss(double wanted, const Collection& c, const TreeFigures& f, YearSpan span, int ns,
                         const Parameters& p, const SeriesTable& rows, bool depth_in_trees);

}  // namespace velmar::selection
