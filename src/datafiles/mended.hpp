// What the measurement reader tells its callers beyond the series: what it
// had to mend, and where a series begins.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "files/lines.hpp"

namespace velmar::datafiles {

// What reading a measurement file had to mend, counted over a whole pass:
// how often each kind occurred and the first line of the file where it did.
enum class Mended { MissingRing, Thousandths999, NoEndMarker, OutOfOrder, SkippedLine };
inline constexpr int kMendedKinds = 5;

struct MendedTally {
  struct Kind {
    long count = 0;
    long first_line = 0;
    void add(long line, long n = 1) {
      if (n <= 0) return;
      if (count == 0 || line < first_line) first_line = line;
      count += n;
    }
  };
  std::array<Kind, kMendedKinds> kinds{};
  // What the readers of files read whole said, a line each, in their order.
  std::vector<std::string> notes;

  // What one series mended of a kind, added to the pass.
  void add(Mended what, const Kind& of_series) {
    kinds[static_cast<std::size_t>(what)].add(of_series.first_line, of_series.count);
  }
  const Kind& operator[](Mended what) const { return kinds[static_cast<std::size_t>(what)]; }
};

// Where a series begins, with what the readers knew of the file there, so
// that a later pass goes straight to it and reads it as the first pass did.
struct SeriesPlace {
  console::LineSource::Mark mark;
  long marker_line = 0;  // the last marker line read before it (0: none)
  bool marker_thousandths = false;
  long whole_series = 0;  // in a file read whole, the series' number (0: not such a file)
};

}  // namespace velmar::datafiles
