#include "datafiles/readers.hpp"

#include <array>
#include <optional>
#include <string>

#include "datafiles/compact_reader.hpp"
#include "datafiles/measurement_reader.hpp"
#include "datafiles/reading.hpp"
#include "files/stop.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

using console::col;
using console::cols;
using console::read_int;
using console::read_real;
using reading::no_series;
using reading::years_left;

namespace {

// Data line fields of the index layout.
struct IndexLine {
  std::int32_t year = 0;
  float value[11] = {};  // 1-based: indices 1..10
};

// An index of four digits with 3 implied decimals, as the general field
// reader gives it.
float thousandths(int digits) {
  static const std::array<float, 10000> table = [] {
    std::array<float, 10000> t{};
    for (int d = 0; d < 10000; ++d) t[static_cast<std::size_t>(d)] = *read_real(std::to_string(d), 3);
    return t;
  }();
  return table[static_cast<std::size_t>(digits)];
}

// The ten pairs of a whole line of common fields, straight from the bytes:
// indices of blanks then digits, counts of blanks then digits or blanks
// only. False for any other line, which the general field reader takes.
bool plain_pairs(const std::string& line, IndexLine& d) {
  if (line.size() < 80) return false;
  const reading::ByteKinds kinds = reading::byte_kinds(line);
  for (unsigned k = 0; k < 10; ++k) {
    const unsigned from = 10 + 7 * k;
    if (!kinds.whole_number(from, 4) || !kinds.whole_number(from + 4, 3, true)) return false;
  }
  for (std::size_t k = 1; k <= 10; ++k) d.value[k] = thousandths(reading::digits_of<4>(line.data() + 3 + 7 * k));
  return true;
}

// The identifier of a data line.
std::string index_id(const std::string& line) { return console::fixed(cols(line, 1, col(line, 6) == '-' ? 5 : 6), 8); }

bool parse_index_line(const std::string& line, IndexLine& d) {
  const bool minus = col(line, 6) == '-';
  const auto year = minus ? read_int(console::field(line, 6, 10)) : read_int(console::field(line, 7, 10));
  if (!year) return false;
  d.year = *year;
  if (plain_pairs(line, d)) return true;
  for (int k = 1; k <= 10; ++k) {
    const int c0 = 11 + 7 * (k - 1);
    const auto v = read_real(console::field(line, c0, c0 + 3), 3);
    if (!v) return false;
    d.value[k] = *v;
    // The sample count must be numeric; it is not kept.
    if (!read_int(console::field(line, c0 + 4, c0 + 6))) return false;
  }
  return true;
}

}  // namespace

void TRRW(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
          DecadeLayout layout, MendedTally* tally) {
  if (layout == DecadeLayout::Measurement) {
    read_measurement(diag, file, rec, values, tally);
    return;
  }
  rec.length = 0;
  int data_lines = 0;
  int text_lines = 0;
  std::string line;
  IndexLine d;

  auto append = [&](float v) {
    reading::room_for(rec.length + 1, rec, values);
    values[++rec.length] = v;
  };

  while (read_series_line(file, line, console::LineSource::EmptyLines::Skip)) {
    int L = 0;
    if (reading::passed_over(line, L)) continue;

    if (!parse_index_line(line, d)) {
      if (reading::starts_compact_series(line, L)) {
        file.back();
        DATR(diag, file, rec, values);
        return;
      }
      if (++text_lines > reading::kMaxTextLines) diag.fatal(reading::too_much_text());
      continue;
    }

    ++data_lines;
    int n = 10;
    if (data_lines == 1) {
      rec.id = index_id(line);
      rec.first_year = d.year;
      n = years_left(d.year);
    }
    for (int k = 11 - n; k <= 10; ++k) {
      if (d.value[k] >= 9.99f) {
        if (rec.length == 0) {
          ++rec.first_year;
          continue;
        }
        return;
      }
      append(d.value[k]);
    }
  }
  if (rec.length < 1) no_series(rec);
}

}  // namespace velmar::datafiles
