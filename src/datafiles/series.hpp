// The series record shared by every reader and the writer, and the format
// codes that name a data file's layout.
#pragma once
#include <cstdint>
#include <string>

#include "console/lines.hpp"
#include "console/table.hpp"

namespace velmar::datafiles {

inline constexpr int kMaxValues = 4096;
// Readers take at most this many characters of a line of a series file.
inline constexpr int kLineWidth = 80;

// The next line of a series file, cut to kLineWidth; false at the end.
inline bool read_series_line(console::LineSource& file, std::string& line) {
  if (!file.read_line(line)) return false;
  if (line.size() > static_cast<std::size_t>(kLineWidth)) line.resize(kLineWidth);
  return true;
}
using ValueBuffer = console::Table<float, kMaxValues>;

struct SeriesRecord {
  std::string id = std::string(8, ' ');  // blank-padded, 8 characters
  std::int32_t first_year = 0;
  std::int32_t length = 0;  // below 1: no series was read
  std::int32_t last_year() const { return first_year + length - 1; }
};

namespace code {
inline constexpr char Compact = 'C';
inline constexpr char Measurement = 'M';
inline constexpr char Thousandths = 'L';  // stored as M
inline constexpr char Index = 'I';
inline constexpr char Accurite = 'A';
inline constexpr char Meteorological = 'T';
inline constexpr char Spreadsheet = 'S';
inline constexpr char OneColumn = '1';
inline constexpr char YearValue = '2';
inline constexpr char ValueYear = 'V';
inline constexpr char NotData = '-';
inline constexpr char CloseFile = '\\';
inline constexpr char NoLayout = '|';
}  // namespace code

}  // namespace velmar::datafiles
