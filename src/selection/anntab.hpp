// Year-by-year table of values in the log, one decade per line.
#pragma once
#include <string_view>

#include "datafiles/series.hpp"
#include "format/layout.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// values holds each year of the span at its position.
void ANNTAB(console::RecordSink& log, std::string_view title, YearSpan span, const datafiles::ValueBuffer& values);

}  // namespace velmar::selection
