// Layouts whose series can only be told apart by reading the whole file (a
// table holds one series per column) are read once per pass and handed out
// one series per call, as the other readers do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/mended.hpp"
#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

struct WholeSeries {
  std::string name;  // as the file writes it; the record keeps its first 8 characters
  std::int32_t first_year = 0;
  std::vector<float> values;
  std::string tree, core;
  int decimals = 0;  // of a mm the file wrote the values in (2 or 3); 0: it does not say
};

struct WholeFile {
  std::vector<WholeSeries> series;
  // Warnings of the reading, a line each, said once in a scan.
  std::vector<std::string> warnings;
};

// Reads a file from its start to its end; a file that does not follow the
// layout throws console::Failure with a line that says why.
using WholeFileParser = WholeFile (*)(console::LineSource& file);

// The next series of the file; after the last, no series (length 0) and
// the file stands at its end. The warnings go to the tally when one is
// given (the scan), once a pass, beside the measurement reader's mending.
void read_whole_file(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                     MendedTally* tally, WholeFileParser parser);

// The number (from 1) of the series the next call delivers; 0 when the
// file is not being read whole.
long next_whole_series(const console::LineSource& file);
// The next call delivers series k (from 1).
void go_to_whole_series(console::LineSource& file, long k);

// One warning for names cut to the 8-character identifier field: the first
// such name and how many there were.
void warn_cut_names(WholeFile& read);

// Text without the blanks, tabs and Ctrl-Z around it, nor the byte-order
// mark some editors put at the start of a file.
std::string_view without_blanks(std::string_view text);

// The first 8 characters of a name: the identifier field.
inline constexpr std::size_t kIdWidth = 8;

}  // namespace velmar::datafiles
