// Reading Part 7 of the crossdating report: one line per series with its
// identifier, years, correlation and mean sensitivity.
#pragma once
#include <string>

#include "format/layout.hpp"
#include "selection/tables.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

struct ReportResult : SeriesCounts {
  std::int32_t lines_read = 0;
};

// Takes at most most series, the rows growing with them.
ReportResult RDPT7(console::Console& con, console::RecordSink& log, int unit, const std::string& name,
                   SeriesTable& rows, int most = kMaxSeries);

}  // namespace velmar::selection
