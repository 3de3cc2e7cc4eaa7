// The run parameters menu: target sample depth and the three ranking weights.
#pragma once
#include "console/console.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// Starts from first_target, 1.0, 1.5, 0.5 whatever p holds; leaves the
// include and exclude lengths alone. (A target asked as an EPS is the one
// place the first target is not 20.)
void SETPAR(console::Console& con, Parameters& p, std::int32_t first_target = 20);

}  // namespace velmar::selection
