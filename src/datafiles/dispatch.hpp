// Reads the next series of a data file in the layout its format code names;
// what reading a measurement file mended is added to tally when one is given.
#pragma once
#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "terminal/console.hpp"

namespace velmar::datafiles {

void SERPAS(console::Console& con, int unit, SeriesRecord& rec, ValueBuffer& values, MendedTally* tally = nullptr);

}  // namespace velmar::datafiles
