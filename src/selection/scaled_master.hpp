// Each series' correlation with a master formed as the field's R library
// forms it: every other series divided by its own mean first, so that the
// widest series do not dominate the master of raw widths.
#pragma once
#include <vector>

#include "selection/statistics.hpp"

namespace velmar::selection {

// As series_figures, with the master of the others' values each divided by
// its series' mean; a series whose mean is 0 stays out of every master.
std::vector<SeriesFigures> series_figures_scaled_master(const Collection& c, const StatisticsRules& rules = {});

}  // namespace velmar::selection
