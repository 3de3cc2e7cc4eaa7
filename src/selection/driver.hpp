// The program driver: one pass from the title to the stop.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "datafiles/writer.hpp"
#include "files/lines.hpp"
#include "selection/run_statistics.hpp"
#include "selection/tables.hpp"
#include "selection/tree_run.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

// Every table of the run, owned by the driver for the whole run.
struct RunState {
  SeriesTable rows;
  OrderTables orders;
  YearTable years;
  datafiles::ValueBuffer values;
  Parameters params;
};

// The log's name from the new file's name: in its folder, its last path
// component up to its first point, then ".LOG".
std::string log_name_for(const std::string& new_name);

// Creates the log under the first name not taken (its last letter advances,
// console::next_free_name_candidate); never overwrites a file.
std::unique_ptr<console::LineFile> open_log(console::Console& con, const std::string& new_name, std::string& log_name);

// What a run that ended with its closing statistics, or with every series
// needed, found and wrote: the figures of its log, for its record.
struct RunFacts {
  bool every_series = false;  // ended with every series needed: no new file
  std::string data_path;      // as opened; empty when none was given
  std::string report_path;    // empty: no report
  char layout = console::code::Unknown;
  Parameters params;                        // as the run used them
  bool includes = false, excludes = false;  // whether the lengths were given
  datafiles::MendedTally mended;
  bool more_than_capacity = false;
  long stopped_at_line = 0;
  SeriesCounts collection;  // the data file's series, rings and span
  std::int32_t selected = 0, selected_rings = 0;
  int years_below_before = 0, years_below_after = 0;  // years of the span below the target
  std::string log_path;
  std::string new_path;              // the name the new file was given; empty: none
  std::vector<std::string> written;  // every file written, the log first
  // With the statistics options: what was computed from the series.
  bool statistics = false;
  bool computed_ranking = false;  // the ranking took computed figures
  std::optional<double> rbar, target_eps;
  std::optional<EpsTarget> eps_target;
  // With the tree options: the method, the grouping (each series' tree and
  // core), the SSS target and the reliable period.
  bool trees = false;
  bool depth_in_trees = false;
  std::vector<std::string> method;
  std::vector<std::string> ids;  // of the series, in series order
  std::vector<TreeCore> members;
  std::vector<Window> windows;  // the running windows and their tree figures
  std::vector<TreeWindow> by_window;
  std::optional<double> target_sss;
  std::optional<SssTarget> sss_target;
  std::optional<ReliablePeriod> reliable;
};

struct RunOptions {
  // Null: the menu and the length questions ask. Otherwise the run takes the
  // target, weights and lengths from here (a length of 0: none).
  const Parameters* parameters = nullptr;
  // Empty: the log is named after the new file. Otherwise its name, which
  // must not be taken.
  std::string log_name;
  // Told the run's facts at its end, after the companions are written.
  std::function<void(console::Console&, RunFacts&)> finished;
  // Figures computed from the series.
  StatisticsOptions statistics;
  // The dialogue's specified capacities, or Capacities::whole() for a run
  // that takes its file whole.
  Capacities capacities;
  // The new file's layout.
  datafiles::OutputLayout output_layout = datafiles::OutputLayout::Compact;
};

// Runs the program; every end is thrown: a Stop for the ends the run comes
// to itself (the closing statistics among them), EndOfInput, Failure or
// Interrupted otherwise. terminal/run_end.hpp says what each means.
[[noreturn]] void run(console::Console& con, const RunOptions& options = {});

}  // namespace velmar::selection
