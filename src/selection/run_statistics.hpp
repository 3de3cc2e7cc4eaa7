// The computed figures of one run: the data file's values read once more,
// and what the ranking, the log and the companions take from them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "format/layout.hpp"
#include "selection/companions.hpp"
#include "selection/statistics.hpp"
#include "selection/tables.hpp"
#include "selection/tree_run.hpp"
#include "selection/tree_statistics.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

// What the command line asks of the figures.
struct StatisticsOptions {
  bool computed = false;             // correlation and sensitivity from the series
  std::optional<double> target_eps;  // the target depth from an EPS, 0 < E < 1
  // The figures by trees: any of these asks for them.
  IdsRule ids;
  bool depth_in_trees = false;       // the target counts trees
  std::optional<double> reliable;    // the threshold of the reliable period
  std::optional<double> target_sss;  // the target from an SSS, 0 < S <= 1
  std::string chronology;            // where the selection's chronology goes
  bool scaled_master = false;        // the others divided by their means first
  bool trees() const { return ids.given() || depth_in_trees || reliable || target_sss || !chronology.empty(); }
  // The log and the record then state the method.
  bool new_figures() const { return trees() || scaled_master; }
  double reliable_threshold() const { return reliable.value_or(0.85); }
  bool any() const { return computed || target_eps.has_value() || trees(); }
};

// A series without a figure ranks below every series with one; the log's
// F5.3 shows it as *****.
inline constexpr float kNoFigure = -9.0f;

struct RunStatistics {
  std::vector<SeriesFigures> figures;               // row k at k - 1
  std::optional<double> rbar;                       // whole span
  std::vector<std::optional<double>> rbar_by_year;  // year first + k at k
  int deepest = 0;                                  // the collection's deepest year
  std::optional<EpsTarget> target;                  // with target_eps
  TreeFigures trees;                                // with the tree options
};

// Reads rows 1..ns from the data file (rewound first, nothing warned) and
// computes every figure over the span.
// With said, also the tree and core each series' layout gives (empty where
// it gives none).
Collection read_collection(console::Console& con, int unit, int ns, std::vector<TreeCore>* said = nullptr);
RunStatistics compute_statistics(const Collection& c, YearSpan span, int ns, const SeriesTable& rows,
                                 const StatisticsOptions& options, const std::vector<TreeCore>& said = {});

// The figures into the series table, as a report's would stand there.
void put_figures(const RunStatistics& s, int ns, SeriesTable& rows);

// The figures the companions show: r-bar year by year, the EPS wanted,
// and with computed figures each series' own.
void add_figures(SelectionSummary& summary, const RunStatistics& s, const StatisticsOptions& options);

// The log's lines on the EPS target and the whole span's r-bar.
void log_eps_target(console::RecordSink& log, double wanted, const RunStatistics& s);

}  // namespace velmar::selection
