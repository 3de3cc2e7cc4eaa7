// The series record shared by every reader and the writer.
#pragma once
#include <cstdint>
#include <string>

#include "files/lines.hpp"
#include "format/format_codes.hpp"
#include "format/table.hpp"

namespace velmar::datafiles {

inline constexpr int kMaxValues = 4096;
// Values of a series in a run that takes files whole: more than any record
// of the archive holds, and a bound on what a damaged header can ask for.
inline constexpr int kWholeValues = 1'000'000;
// Readers take at most this many characters of a line of a series file.
inline constexpr int kLineWidth = 80;

// The next line of a series file, cut to kLineWidth; false at the end.
// Where empty lines mean nothing (between series, before a header) Skip
// passes over them many at a time.
inline bool read_series_line(console::LineSource& file, std::string& line,
                             console::LineSource::EmptyLines empty = console::LineSource::EmptyLines::Keep) {
  if (!file.read_line(line, empty)) return false;
  if (line.size() > static_cast<std::size_t>(kLineWidth)) line.resize(kLineWidth);
  return true;
}
// One series' values, value i at i. It holds kMaxValues at first; a run that
// takes files whole raises its limit, and the readers grow it as they read,
// so that it never holds more than the longest series read.
class ValueBuffer : public console::Table<float, kMaxValues> {
 public:
  using Table::Table;
  int limit() const { return limit_; }
  void set_limit(int most) { limit_ = most < kMaxValues ? kMaxValues : most; }
  // Room for value n: false when n lies beyond the limit.
  bool make_room(int n) {
    if (n > limit_) return false;
    grow(n);
    return true;
  }

 private:
  int limit_ = kMaxValues;
};

struct SeriesRecord {
  std::string id = std::string(8, ' ');  // blank-padded, 8 characters
  std::int32_t first_year = 0;
  std::int32_t length = 0;  // below 1: no series was read
  // The tree and the core the series was measured on, where the layout
  // says; empty otherwise.
  std::string tree, core;
  // The decimals of a millimetre the layout wrote the values in (2 or 3);
  // 0 where it does not say.
  int decimals = 0;
  std::int32_t last_year() const { return first_year + length - 1; }
};

// The format codes are the console's, which keeps one per unit.
namespace code = console::code;

}  // namespace velmar::datafiles
