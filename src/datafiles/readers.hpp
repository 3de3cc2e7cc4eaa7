// The series readers: DATR (compact layout) and TRRW (measurement "MR" and
// index "IR" layouts). One series per call; rec.length < 1 means no series.
#pragma once
#include <string_view>

#include "console/console.hpp"
#include "console/lines.hpp"
#include "datafiles/series.hpp"

namespace velmar::datafiles {

void DATR(console::Console& con, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values);
void TRRW(console::Console& con, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
          std::string_view mode);

}  // namespace velmar::datafiles
