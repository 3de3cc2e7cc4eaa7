// The series readers: DATR (compact layout) and TRRW (the two decade-line
// layouts). One series per call; rec.length < 1 means no series.
#pragma once
#include "datafiles/compact_reader.hpp"
#include "datafiles/measurement_reader.hpp"
#include "datafiles/mended.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

// The layouts of one line per decade: measurements (ten 6-column values,
// hundredths, end markers 999 or -9999) and indices (ten index and count
// pairs, 9990 markers).
enum class DecadeLayout { Measurement, Index };

// The measurement layout reads real archive files whole: markers inside a
// series are missing rings (value 0), lines are placed by their own year and
// another identifier ends a series; a file that follows the layout reads by
// its rules alone. What was mended is added to tally when one is given.
void TRRW(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
          DecadeLayout layout, MendedTally* tally = nullptr);

}  // namespace velmar::datafiles
