// TRRW's reader of the measurement layout (see readers.hpp), and the places
// of its series for a later pass.
#pragma once
#include "datafiles/mended.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

void read_measurement(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally);

SeriesPlace place_of(console::LineSource& file);
void go_to_place(console::LineSource& file, const SeriesPlace& place);

}  // namespace velmar::datafiles
