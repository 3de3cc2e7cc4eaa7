// The time-span scan: reads every series of a file once and fills the
// series table with identifier, first year, last year and length.
#pragma once
#include <functional>

#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "format/layout.hpp"
#include "selection/tables.hpp"
#include "selection/tree_statistics.hpp"

namespace velmar::selection {

struct ScanResult : SeriesCounts {
  // What the data file's scan warned of (the new file's scan warns nothing).
  datafiles::MendedTally mended;
  bool more_than_capacity = false;  // series after the most were not read
  long stopped_at_line = 0;         // reading stopped there with text after it; 0: it did not
};

// Reads the next series of the scanned file in its layout, adding what it
// mended to the tally when one is given.
using SeriesReader = std::function<void(datafiles::SeriesRecord&, datafiles::ValueBuffer&, datafiles::MendedTally*)>;

// Rewinds the file and reads it with read, at most most series, the rows
// growing with them. When warnings is given (the data file's scan), what
// reading mended and series left unread are reported on the screen and in
// it; the new file's scan gives none. With kept, the series read are kept
// there, for figures computed from them all, instead of a second reading.
struct KeptSeries {
  Collection series;
  std::vector<TreeCore> said;  // each series' tree and core as its layout gave them
};
ScanResult SPNSCN(console::RecordSink& screen, console::LineSource& file, const SeriesReader& read, SeriesTable& rows,
                  datafiles::ValueBuffer& values, console::RecordSink* warnings, int most = kMaxSeries,
                  KeptSeries* kept = nullptr);

}  // namespace velmar::selection
