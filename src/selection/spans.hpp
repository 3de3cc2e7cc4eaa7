// The sample-depth span report: stretches of years at or above the target
// and below it, with their shares of the time span.
#pragma once
#include "format/layout.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

void SPANRP(console::RecordSink& log, YearSpan span, int target, const DepthColumn& depth);

// Counts the depth of rows 1..ns into years.depth, then reports it.
void DEPRPT(console::RecordSink& log, YearSpan span, int ns, int target, YearTable& years, const SeriesTable& rows);

}  // namespace velmar::selection
