// Year-by-year table of values in the log, one decade per line.
#pragma once
#include <string_view>

#include "console/layout.hpp"
#include "datafiles/series.hpp"

namespace velmar::selection {

// values holds year y at position y - first + 1.
void ANNTAB(console::RecordSink& log, std::string_view title, int first, int last,
            const datafiles::ValueBuffer& values);

}  // namespace velmar::selection
