// Reads the next series of a data file in the layout its format code names;
// what reading a measurement file mended is added to tally when one is given.
#pragma once
#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/console.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

// What reading a series takes: the file and its layout, and where the
// readers speak (what the XML reader passes over goes to the log too).
struct SeriesSource {
  console::LineFile& file;
  char layout;
  console::Diagnostics& screen;
  console::Diagnostics& screen_and_log;
};

// The next series; false when no reader serves the layout (nothing read).
bool SERPAS(const SeriesSource& from, SeriesRecord& rec, ValueBuffer& values, MendedTally* tally = nullptr);

// The next series of a unit of the run; a layout no reader serves is asked
// for again, and that call delivers nothing.
void read_unit_series(console::Console& con, int unit, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally = nullptr);

}  // namespace velmar::datafiles
