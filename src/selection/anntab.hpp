// Year-by-year table of values in the log, one decade per line.
#pragma once
#include <string_view>

#include "datafiles/series.hpp"
#include "format/layout.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// values holds each year of the span at its position, shown in fields of
// width columns (wider only for depths beyond the capacities).
void ANNTAB(console::RecordSink& log, std::string_view title, YearSpan span, const datafiles::ValueBuffer& values,
            int width = 5);

}  // namespace velmar::selection
