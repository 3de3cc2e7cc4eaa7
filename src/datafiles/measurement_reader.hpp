// TRRW's reader of the measurement layout (see readers.hpp).
#pragma once
#include "console/diagnostics.hpp"
#include "console/lines.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"

namespace velmar::datafiles {

void read_measurement(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally);

}  // namespace velmar::datafiles
