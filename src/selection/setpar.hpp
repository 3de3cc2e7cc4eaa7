// The run parameters menu: target sample depth and the three ranking weights.
#pragma once
#include <cstdint>
#include <optional>

#include "selection/tables.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

// Starts from 20, 1.0, 1.5, 0.5 whatever p holds; leaves the include and
// exclude lengths alone. Values given beforehand are taken as they are,
// without the menu. A target found for an EPS stands in for 20 (or for the
// target given).
void SETPAR(console::Console& con, Parameters& p, const Parameters* given = nullptr,
            std::optional<std::int32_t> eps_target = std::nullopt);

}  // namespace velmar::selection
