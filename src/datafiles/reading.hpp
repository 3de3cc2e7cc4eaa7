// Pieces the series readers share.
#pragma once
#include <string>

#include "console/stop.hpp"
#include "console/text.hpp"
#include "datafiles/series.hpp"

namespace velmar::datafiles::reading {

// A read that delivers no series must not show the previous one.
inline void no_series(SeriesRecord& rec) {
  rec.id = std::string(8, ' ');
  rec.first_year = 0;
}

[[noreturn]] inline void over_capacity(const SeriesRecord& rec) {
  throw console::Stop{" >> Series " + console::trimmed(rec.id) + " has more than " + std::to_string(kMaxValues) +
                      " values, the capacity of the program"};
}

// Years left in the decade of year: decades run ..0 to ..9, or ...-10 to ...-1.
inline int years_left(std::int32_t year) {
  if (year >= 0) return 10 - year % 10;
  const int r = -(year % 10);
  return r == 0 ? 10 : r;
}

}  // namespace velmar::datafiles::reading
