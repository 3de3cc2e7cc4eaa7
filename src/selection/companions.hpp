// What a run leaves beside its log for other tools: the sample depth year by
// year and the series table as CSV, and the depth as an SVG picture. All of
// it is written to streams, from a summary taken out of the run's tables.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "selection/tables.hpp"

namespace velmar::selection {

struct SeriesSummary {
  int seq = 0;
  std::string id;  // without trailing blanks
  int first = 0;
  int last = 0;
  int length = 0;
  float score = 0.0f;
  char status = 'X';  // as in the series table: L, N, X
  // The series table's figures: the report's, when one was given.
  float report_corr = 0.0f;
  float report_sens = 0.0f;
  bool included() const { return status != 'X'; }
};

struct SelectionSummary {
  std::string data_name;  // as the log names it, without trailing blanks
  YearSpan span{0, -1};   // the collection's time span
  int target = 0;
  float length_weight = 0.0f, corr_weight = 0.0f, sens_weight = 0.0f;
  std::string report_name;      // without trailing blanks; empty: no report
  std::vector<int> collection;  // depth of year first + k at k
  std::vector<int> selection;
  std::vector<SeriesSummary> series;  // in series order
  // Computed from the series, when asked: r-bar year by year as the
  // depths (empty otherwise), each series' correlation and sensitivity as
  // the series (empty without them), and the EPS a target was asked for.
  std::vector<std::optional<double>> rbar;
  std::vector<std::optional<double>> computed_corr, computed_sens;
  std::optional<double> eps_wanted;
  // By trees, when asked: r-bar between and within trees and the effective
  // r-bar year by year, the trees of each year, the EPS by trees of both and
  // the SSS of the selection, each series' tree and core, the reliable
  // period; empty otherwise.
  std::vector<std::optional<double>> rbar_bt, rbar_wt, rbar_eff, eps_trees_collection, eps_trees_selection, sss;
  std::vector<int> trees_collection, trees_selection;
  std::vector<std::string> tree, core;
  bool depth_in_trees = false;
  double reliable = 0.85;
  std::optional<int> reliable_from_collection, reliable_from_selection;
  bool by_trees() const { return !rbar_eff.empty(); }
  bool figures() const { return !computed_corr.empty(); }
  int years() const { return static_cast<int>(collection.size()); }
  bool has_report() const { return !report_name.empty(); }
  int selected() const;
};

// The summary of rows 1..ns over the span; depths and status indexed as the
// run's tables are (position in the span, row number). A blank report name
// means that no report was given.
SelectionSummary summarise(const std::string& data_name, const std::string& report_name, YearSpan span,
                           const Parameters& p, int ns, const SeriesTable& rows, const DepthColumn& collection,
                           const DepthColumn& selection, const SelectionStatus& status);

// CSV (RFC 4180 fields, LF line ends): a header line, then one line per year
// (year,collection,selection,target) or per series
// (seq,id,first,last,length,score,corr,sens,status,included; corr and sens
// the figures that ranked: a report's, or those computed from the series,
// else empty; included TRUE or FALSE as R and pandas read them). Computed
// figures add rbar,eps_collection,eps_selection to the years; a figure that
// has no value is an empty field. By trees, rbar_bt,rbar_wt,rbar_eff follow
// rbar, the EPS are those by trees, trees_collection,trees_selection,sss end
// the years and tree,core the series.
void write_depth_csv(std::ostream& out, const SelectionSummary& s);
void write_series_csv(std::ostream& out, const SelectionSummary& s);

// A self-contained SVG 1.1 picture of 800 x 400 user units: both depths as
// step lines, the target, the years where the selection is below it shaded;
// the weights and the report under the title, the counts in the legend;
// with r-bar, the EPS of both on a second axis and the EPS wanted.
void write_depth_svg(std::ostream& out, const SelectionSummary& s);

// A self-contained SVG 1.1 picture 800 units wide: one bar per series over
// its years, in series order from the top, filled by status (taken for
// length, taken for sample depth, omitted) in colours and patterns that a
// greyscale print keeps apart, the identifier before its bar.
void write_series_svg(std::ostream& out, const SelectionSummary& s);

// One CSV field: quoted when it holds a comma, a quote, a line end or a
// leading blank (which some readers would drop), quotes doubled.
std::string csv_field(const std::string& text);

// Text for an SVG document: markup characters escaped, and whatever XML
// cannot carry (bytes that are not UTF-8, control characters) shown as U+FFFD.
std::string xml_text(const std::string& text);

}  // namespace velmar::selection
