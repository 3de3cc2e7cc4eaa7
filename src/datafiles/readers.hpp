// The series readers: DATR (compact layout) and TRRW (the two decade-line
// layouts). One series per call; rec.length < 1 means no series.
#pragma once
#include <array>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

// The layouts of one line per decade: measurements (ten 6-column values,
// hundredths, end markers 999 or -9999) and indices (ten index and count
// pairs, 9990 markers).
enum class DecadeLayout { Measurement, Index };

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
};
SeriesPlace place_of(console::LineSource& file);
void go_to_place(console::LineSource& file, const SeriesPlace& place);

void DATR(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values);
// The measurement layout reads real archive files whole: markers inside a
// series are missing rings (value 0), lines are placed by their own year and
// another identifier ends a series; a file that follows the layout reads by
// its rules alone. What was mended is added to tally when one is given.
void TRRW(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
          DecadeLayout layout, MendedTally* tally = nullptr);

}  // namespace velmar::datafiles
