// The program driver: one pass from the title to the stop.
#pragma once
#include <memory>
#include <string>

#include "console/console.hpp"
#include "console/lines.hpp"
#include "datafiles/series.hpp"
#include "selection/run_statistics.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// Every table of the run, owned by the driver for the whole run.
struct RunState {
  SeriesTable rows;
  OrderTables orders;
  YearTable years;
  datafiles::ValueBuffer values;
  RunTotals totals;
  Parameters params;
};

// The log's name from the new file's name, and the position (from 1) of the
// letter that advances when a name is taken.
std::string log_name_for(const std::string& new_name, int& letter_at);

// Creates the log under the first name not taken; never overwrites a file.
std::unique_ptr<console::LineFile> open_log(console::Console& con, const std::string& new_name, std::string& log_name);

// Runs the program; every end is a thrown Stop (or EndOfInput). The
// statistics options add the figures computed from the series.
[[noreturn]] void run(console::Console& con, const StatisticsOptions& stats = {});

}  // namespace velmar::selection
