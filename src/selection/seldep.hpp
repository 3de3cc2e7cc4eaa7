// Level sample-depth selection: which series go into the new file.
#pragma once
#include "console/console.hpp"
#include "console/layout.hpp"
#include "datafiles/series.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

struct SelectionCounts {
  int iterations = 0;
  int by_length = 0;
  int by_depth = 0;
};

// What SELDEP leaves for the companions of the log: years.depth only keeps
// the selection's depth, and the status is its own.
struct SelectionOutcome {
  DepthColumn collection;
  SelectionStatus status{'_'};
  bool every_series = false;  // the run stops with no new file
};

// Sets depth to the number of rows 1..ns that are not 'X' and cover each
// year of the span. Mode 'A' then sets every row 1..ns to 'X'.
void DEPCNT(YearSpan span, int ns, DepthColumn& depth, SelectionStatus& status, const SeriesTable& rows, char mode);

// The selection proper, from the year-status fill to the end of the
// iterations, by the target and the include and exclude lengths of the
// parameters. On entry years.depth holds the collection depth and rows
// 1..ns are 'X' (as DEPCNT mode 'A' leaves them); on return status holds
// L, N or X per row and years.depth the depth of the selected rows.
SelectionCounts select_series(YearSpan span, int ns, const Parameters& params, YearTable& years,
                              const SeriesTable& rows, SelectionStatus& status);

// Logs the depth before and after, selects, and runs the copy pass from the
// data file to the new file. Stops the run when every series would be taken;
// outcome is filled before that stop.
void SELDEP(console::Console& con, console::RecordSink& log, YearSpan span, int ns, const Parameters& params,
            YearTable& years, SeriesTable& rows, datafiles::ValueBuffer& values, SelectionOutcome& outcome);

}  // namespace velmar::selection
