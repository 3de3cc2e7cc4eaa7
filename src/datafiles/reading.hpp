// Pieces the series readers share.
#pragma once
#include <string>

#include "datafiles/series.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"

namespace velmar::datafiles::reading {

// Text lines TRRW passes over before a series, and what it says past them.
inline constexpr int kMaxTextLines = 20;
inline std::string too_much_text() { return ">> Sbr TRRW: Text over " + std::to_string(kMaxTextLines) + " lines"; }

// A line too short to be a data line, or a 14-column line that is not an
// index end marker: the decade readers pass it over without a word. L is
// set to the line's last significant column.
inline bool passed_over(std::string& line, int& L) {
  L = console::LASTNB(line);
  return L <= 8 || (L == 14 && console::cols(line, 11, 14) != "9990");
}

// A line that is not a decade line but opens a compact series (L as above).
inline bool starts_compact_series(const std::string& line, int L) { return line[L - 1] == '~' || line[0] == '|'; }

// A read that delivers no series must not show the previous one.
inline void no_series(SeriesRecord& rec) {
  rec.id = std::string(8, ' ');
  rec.first_year = 0;
}

// What the dialogue adds to a message about a file beyond its capacities.
inline constexpr const char* kTakeItWhole = "; velmar select takes the file whole";

// A series beyond the value buffer's limit: the run stops. The dialogue
// adds kTakeItWhole to the message.
struct OverCapacity : console::Stop {
  using Stop::Stop;
};

[[noreturn]] inline void over_capacity(const SeriesRecord& rec, const ValueBuffer& values) {
  throw OverCapacity{" >> Series " + console::trimmed(rec.id) + " has more than " + std::to_string(values.limit()) +
                     " values, the capacity of the program"};
}

// Room for value n of rec, or the stop at the capacity.
inline void room_for(int n, const SeriesRecord& rec, ValueBuffer& values) {
  if (!values.make_room(n)) over_capacity(rec, values);
}

// Years left in the decade of year: decades run ..0 to ..9, or ...-10 to ...-1.
inline int years_left(std::int32_t year) {
  if (year >= 0) return 10 - year % 10;
  const int r = -(year % 10);
  return r == 0 ? 10 : r;
}

}  // namespace velmar::datafiles::reading
