// Level sample-depth selection: which series go into the new file.
#pragma once
#include <vector>

#include "datafiles/series.hpp"
#include "format/layout.hpp"
#include "selection/copy_pass.hpp"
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
  bool every_series = false;  // no new file was written
};

// Sets depth to the number of rows 1..ns that are not 'X' and cover each
// year of the span. Mode 'A' then sets every row 1..ns to 'X'.
//
// With tree_of (entry i - 1 the tree of row i), every depth here and below
// counts trees: a year counts a tree that one or more of its rows cover, and
// the selection takes for a year only a row whose tree does not cover it yet;
// where the collection is thin it takes, best score first, one row of each
// tree for the thin years no row of that tree taken before covers.
void DEPCNT(YearSpan span, int ns, DepthColumn& depth, SelectionStatus& status, const SeriesTable& rows, char mode,
            const std::vector<int>* tree_of = nullptr);

// The depth of the collection's deepest year, counted as DEPCNT counts it.
int deepest_depth(YearSpan span, int ns, const SeriesTable& rows, const std::vector<int>* tree_of = nullptr);

// The selection proper, from the year-status fill to the end of the
// iterations, by the target and the include and exclude lengths of the
// parameters. On entry years.depth holds the collection depth and rows
// 1..ns are 'X' (as DEPCNT mode 'A' leaves them); on return status holds
// L, N or X per row and years.depth the depth of the selected rows.
SelectionCounts select_series(YearSpan span, int ns, const Parameters& params, YearTable& years,
                              const SeriesTable& rows, SelectionStatus& status,
                              const std::vector<int>* tree_of = nullptr);

// Logs the depth before and after, selects, and runs the copy pass from the
// data file to the new file. When every series would be taken it says so on
// the screen and in the log, deletes the new file and copies nothing.
SelectionOutcome SELDEP(const CopyFiles& files, console::RecordSink& log, YearSpan span, int ns,
                        const Parameters& params, YearTable& years, SeriesTable& rows, datafiles::ValueBuffer& values,
                        const std::vector<int>* tree_of = nullptr);

}  // namespace velmar::selection
