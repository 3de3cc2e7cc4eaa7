// The run parameters menu: target sample depth and the three ranking weights.
#pragma once
#include "console/console.hpp"
#include "selection/tables.hpp"

namespace velmar::selection {

// Starts from 20, 1.0, 1.5, 0.5 whatever p holds; leaves the include and
// exclude lengths alone. Values given beforehand are taken as they are,
// without the menu.
void SETPAR(console::Console& con, Parameters& p, const Parameters* given = nullptr);

}  // namespace velmar::selection
