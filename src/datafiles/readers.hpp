// The series readers: DATR (compact layout) and TRRW (the two decade-line
// layouts). One series per call; rec.length < 1 means no series.
#pragma once

#include "console/diagnostics.hpp"
#include "console/lines.hpp"
#include "datafiles/series.hpp"

namespace velmar::datafiles {

// The layouts of one line per decade: measurements (ten 6-column values,
// hundredths, end markers 999 or -9999) and indices (ten index and count
// pairs, 9990 markers).
enum class DecadeLayout { Measurement, Index };

void DATR(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values);
void TRRW(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
          DecadeLayout layout);

}  // namespace velmar::datafiles
