// The run's shared tables: series table, year table, order tables and the
// value buffer, all owned by the driver for the whole run.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "datafiles/readers.hpp"
#include "datafiles/series.hpp"
#include "format/table.hpp"

namespace velmar::selection {

inline constexpr int kMaxSeries = 600;
inline constexpr int kMaxYears = 4096;

// How many series and years a run holds. The dialogue keeps the specified
// capacities and stops beyond them; a run that takes a file whole holds any
// number of series and a span of up to datafiles::kWholeValues years, its
// tables grown to what the file needs.
struct Capacities {
  int series = kMaxSeries;
  int years = kMaxYears;
  static Capacities whole() { return {std::numeric_limits<int>::max() - 1, datafiles::kWholeValues}; }
  bool specified() const { return series == kMaxSeries && years == kMaxYears; }
};

// The columns of the log's field for figures up to largest: its own width
// while they leave a blank before them, else one more than their digits.
// Within the specified capacities every such field keeps its width.
int spaced(int width, long long largest);
// The same for a field whose figures may fill it within the capacities
// (rings): it widens only for a figure with more digits than it has columns.
int fitted(int width, long long largest);

struct SeriesRow {
  std::string id = std::string(8, ' ');
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t length = 0;
  float corr = 0.0f;
  float sens = 0.0f;
  float score = 0.0f;
  // Where the scan found the series in the data file; none when the rows
  // come from a report.
  std::optional<datafiles::SeriesPlace> place;
};

// The years first..last of a run; the year columns hold year y at its
// position, from 1.
struct YearSpan {
  std::int32_t first = 0;
  std::int32_t last = 0;
  int position(int year) const { return year - first + 1; }
  int years() const { return last - first + 1; }
};

using SeriesTable = console::Table<SeriesRow, kMaxSeries>;
using OrderTable = console::Table<std::int32_t, kMaxSeries>;
using DepthColumn = console::Table<std::int32_t, kMaxYears>;  // by position in the span
using StatusColumn = console::Table<char, kMaxYears>;         // '<', '>', '='
using SelectionStatus = console::Table<char, kMaxSeries>;     // 'L', 'N', 'X', '_'

struct YearTable {
  DepthColumn depth;
  StatusColumn status;
  void grow(int years) {
    depth.grow(years);
    status.grow(years);
  }
};

struct OrderTables {
  OrderTable length, corr, sens, score;
  // Every entry its own position, with room for n series.
  void reset(int n = kMaxSeries) {
    for (OrderTable* t : {&length, &corr, &sens, &score}) t->grow(n);
    for (int k = 1; k <= length.size(); ++k) length[k] = corr[k] = sens[k] = score[k] = k;
  }
};

// The series a file holds, their rings and the years they cover.
struct SeriesCounts {
  std::int32_t first = 32000;
  std::int32_t last = -32000;
  std::int32_t span = 0;  // years from first to last
  std::int32_t series = 0;
  std::int32_t rings = 0;
  YearSpan year_span() const { return {first, last}; }
};

struct Parameters {
  std::int32_t target = 20;
  float length_weight = 1.0f;
  float corr_weight = 1.5f;
  float sens_weight = 0.5f;
  std::int32_t include_length = 0;
  std::int32_t exclude_length = 0;
  // An include length was given (above 0), whether or not a series reaches it.
  bool include_given = false;
};

}  // namespace velmar::selection
