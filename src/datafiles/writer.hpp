// The compact-layout series writer.
#pragma once
#include <cstdint>
#include <string_view>

#include "datafiles/series.hpp"
#include "format/layout.hpp"

namespace velmar::datafiles {

// Writes the header line and the value lines. Returns false, writing
// nothing, when no power of ten brings the values within the fields.
bool WRTCMP(std::string_view id, std::int32_t length, const ValueBuffer& values, std::int32_t first_year,
            console::RecordSink& file);

}  // namespace velmar::datafiles
