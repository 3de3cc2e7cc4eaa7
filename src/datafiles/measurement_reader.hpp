// TRRW's reader of the measurement layout (see readers.hpp).
#pragma once
#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

void read_measurement(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally);

}  // namespace velmar::datafiles
