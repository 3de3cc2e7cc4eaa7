// The copy pass: reads the data file again, checks each series it reads
// against its row, writes the selected ones to the new file and logs a
// status line each. Rows from the scan of the data file lead straight to the
// selected series; rows from a report have every series read and checked.
#pragma once
#include <vector>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "files/unit.hpp"
#include "format/layout.hpp"
#include "selection/scan.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// What the selection reads and writes beside its log.
struct CopyFiles {
  console::LineSource& data;    // the data file, read again from its start
  const SeriesReader& read;     // reads data's next series in its layout
  console::Unit& new_file;      // the selected series go here
  console::RecordSink& screen;  // the running count, and why a pass stops
  // When given, the decimals each written series was read at, in order.
  std::vector<int>* decimals = nullptr;
};

// A row the data file does not match, or a series the compact layout cannot
// hold, deletes the new file and stops the run.
void copy_pass(const CopyFiles& files, console::RecordSink& log, int ns, const SeriesTable& rows,
               const SelectionStatus& status, datafiles::ValueBuffer& values);

}  // namespace velmar::selection
