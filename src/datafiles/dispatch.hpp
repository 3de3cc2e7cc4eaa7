// Reads the next series of a data file in the layout its format code names.
#pragma once
#include "console/console.hpp"
#include "datafiles/series.hpp"

namespace velmar::datafiles {

void SERPAS(console::Console& con, int unit, SeriesRecord& rec, ValueBuffer& values);

}  // namespace velmar::datafiles
