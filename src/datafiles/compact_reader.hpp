// DATR: the compact layout, one series per call (its free-form variant too);
// rec.length < 1 means no series.
#pragma once
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

void DATR(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values);

}  // namespace velmar::datafiles
