// The time-span scan: reads every series of a file once and fills the
// series table with identifier, first year, last year and length.
#pragma once
#include "console/console.hpp"
#include "console/layout.hpp"
#include "datafiles/series.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

struct ScanResult {
  std::int32_t first = 32000;
  std::int32_t last = -32000;
  std::int32_t span = 0;
  std::int32_t series = 0;
  std::int32_t rings = 0;
};

// The data file (kDataUnit) is read in its identified layout; any other
// unit is the new file, read in the compact layout. For the data file the
// warnings about series left unread also go to the log.
ScanResult SPNSCN(console::Console& con, int unit, SeriesTable& rows, datafiles::ValueBuffer& values,
                  console::RecordSink& log);

}  // namespace velmar::selection
