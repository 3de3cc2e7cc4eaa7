/*
 * Turns the data file's series into the figures of a run and hands them on. read_collection loads
 * the values, compute_statistics derives everything from them into one RunStatistics, and the
 * remaining functions copy from that into the series table, the summary and the log. Table rows
 * count from 1 and the collection and figures from 0, so row i belongs to entry i - 1.
 */
#include "selection/run_statistics.hpp"

#include <algorithm>

#include "datafiles/dispatch.hpp"
#include "selection/scaled_master.hpp"
#include "selection/seldep.hpp"
#include "terminal/files.hpp"

namespace velmar::selection {

// Rewinds the unit first, so the file can have been read before. Each entry of said is pushed
// together with its series, which keeps the two lists in step.
Collection read_collection(console::Console& con, int unit, int ns, std::vector<TreeCore>* said) {
  Collection c;
  console::rewind_unit(con, unit);
  datafiles::ValueBuffer values;
  // The scan has held the series to the run's capacities already.
  values.set_limit(datafiles::kWholeValues);
  for (int i = 1; i <= ns; ++i) {
    datafiles::SeriesRecord rec;
    datafiles::read_unit_series(con, unit, rec, values);
    // A record without values ends the reading, so the collection can hold fewer than ns series.
    if (rec.length < 1) break;
    SeriesValues s;
    s.first = rec.first_year;
    s.values.reserve(static_cast<std::size_t>(rec.length));
    for (int k = 1; k <= rec.length; ++k) s.values.push_back(values[k]);
    c.push_back(std::move(s));
    if (said) said->push_back({rec.tree, rec.core});
  }
  return c;
}

// Fills figures only when computed ones are asked for, but r-bar and the deepest depth on every
// call.
RunStatistics compute_statistics(const Collection& c, YearSpan span, int ns, const SeriesTable& rows,
                                 const StatisticsOptions& options, const std::vector<TreeCore>& said) {
  RunStatistics s;
  if (options.computed) s.figures = options.scaled_master ? series_figures_scaled_master(c) : series_figures(c);
  if (options.trees()) {
    s.rbar = mean_pair_correlation(c, span.first, span.last);
    // The tree figures and the running r-bar from the same pairs, correlated once.
    TreeAndRbarFigures both = tree_and_rbar_figures(c, rows, ns, span, options.ids, {}, said);
    s.rbar_by_year = std::move(both.rbar_by_year);
    s.trees = std::move(both.trees);
  } else {
    RbarFigures rbar = rbar_figures(c, span.first, span.last);
    s.rbar = rbar.whole;
    s.rbar_by_year = std::move(rbar.by_year);
  }
  // The selection has not counted its depth yet: the EPS target comes first.
  s.deepest = deepest_depth(span, ns, rows);
  // Needs both r-bar and the deepest depth, so it comes last.
  if (options.target_eps) s.target = target_for_eps(*options.target_eps, s.rbar, s.deepest);
  return s;
}

// Overwrites both columns of rows 1 to ns. With ns = 3 and figures for two series, row 3 looks up
// entry 2, finds none and gets kNoFigure, which ranks it last.
void put_figures(const RunStatistics& s, int ns, SeriesTable& rows) {
  for (int i = 1; i <= ns; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const SeriesFigures f = at < s.figures.size() ? s.figures[at] : SeriesFigures{};
    rows[i].corr = f.corr ? static_cast<float>(*f.corr) : kNoFigure;
    rows[i].sens = f.sens ? static_cast<float>(*f.sens) : kNoFigure;
  }
}

void add_figures(SelectionSummary& summary, const RunStatistics& s, const StatisticsOptions& options) {
  summary.rbar = s.rbar_by_year;
  // Brings the yearly list to the collection's length; years added here carry no r-bar.
  summary.rbar.resize(summary.collection.size());
  summary.eps_wanted = options.target_eps;
  if (!options.computed) return;
  for (std::size_t k = 0; k < summary.series.size(); ++k) {
    const SeriesFigures f = k < s.figures.size() ? s.figures[k] : SeriesFigures{};
    summary.computed_corr.push_back(f.corr);
    summary.computed_sens.push_back(f.sens);
  }
}

// When no depth reaches the wanted EPS, or no target was set, the line names the depth used
// instead.
void log_eps_target(console::RecordSink& log, double wanted, const RunStatistics& s) {
  console::write(log, "/, 'EPS wanted', T36, F7.3", wanted);
  if (s.rbar)
    console::write(log, "'r-bar of the whole span', T34, F9.6", *s.rbar);
  else
    console::write(log, "'r-bar of the whole span', T36, '   none'");
  if (s.target && s.target->reached)
    console::write(log, "'Smallest sample depth reaching it', T36, I7", s.target->depth);
  else
    console::write(log, "'>> No sample depth of the collection reaches it; the target is the deepest,', I4",
                   s.target ? s.target->depth : s.deepest);
}

}  // namespace velmar::selection
