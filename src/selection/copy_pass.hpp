// The copy pass: reads the data file again, checks each series it reads
// against its row, writes the selected ones to the new file and logs a
// status line each. Rows from the scan of the data file lead straight to the
// selected series; rows from a report have every series read and checked.
#pragma once
#include "console/console.hpp"
#include "console/layout.hpp"
#include "datafiles/series.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// Data file on kDataUnit, new file on kNewUnit. A row the data file does not
// match, or a series the compact layout cannot hold, deletes the new file
// and stops the run.
void copy_pass(console::Console& con, console::RecordSink& log, int ns, const SeriesTable& rows,
               const SelectionStatus& status, datafiles::ValueBuffer& values);

}  // namespace velmar::selection
