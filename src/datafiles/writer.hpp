// The series writers: one per layout the new file can be written in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "format/layout.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

// Writes the header line and the value lines. Returns false, writing
// nothing, when no power of ten brings the values within the fields.
bool WRTCMP(std::string_view id, std::int32_t length, const ValueBuffer& values, std::int32_t first_year,
            console::RecordSink& file);

// The layouts of the new file.
enum class OutputLayout { Compact, Measurement, Csv };

// The measurement layout: decade lines of hundredths ended by 999, or of
// thousandths ended by -9999: the decimals the series was read at (2 or 3)
// where its values allow, else the first that holds them (0: hundredths
// first). Returns why the layout cannot hold the series (empty: written),
// writing nothing then.
std::string write_measurement(std::string_view id, std::int32_t length, const ValueBuffer& values,
                              std::int32_t first_year, int decimals, console::RecordSink& file);

// One series in full, for the writers that need them all at once.
struct SeriesCopy {
  std::string id;
  std::int32_t first_year = 0;
  std::vector<float> values;
};

// A table: a header row "year" and the identifiers, then one row per year
// of the series' whole span, each value as the shortest number that reads
// back to it, empty where a series has no value.
void write_csv(const std::vector<SeriesCopy>& series, console::RecordSink& file);

// The series of a compact file, read from its start, written to `out` in
// the layout; decimals[k] is the precision series k was read at (missing or
// 0: not known). Returns "Series ID: why" for a series the layout cannot
// hold (empty: all written).
std::string write_in_layout(OutputLayout layout, console::Diagnostics& diag, console::LineSource& compact,
                            const std::vector<int>& decimals, console::RecordSink& out);

}  // namespace velmar::datafiles
