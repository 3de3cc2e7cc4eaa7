#include "selection/scan.hpp"

#include <algorithm>

namespace velmar::selection {

ScanResult SPNSCN(console::RecordSink& screen, console::LineSource& file, const SeriesReader& read,
                  SeriesTable& rows, datafiles::ValueBuffer& values, console::RecordSink* warnings) {
  ScanResult r;
  console::write(screen, "' Finding time spans', /");
  file.rewind();

  bool ended_by_read = false;
  for (int i = 1; i <= kMaxSeries; ++i) {
    datafiles::SeriesRecord rec;
    read(rec, values);
    rows[i].id = rec.id;
    if (rec.length < 1) {
      ended_by_read = true;
      break;
    }
    r.series = i;
    rows[i].first = rec.first_year;
    rows[i].last = rec.first_year + rec.length - 1;
    rows[i].length = rec.length;
    r.first = std::min(r.first, rows[i].first);
    r.last = std::max(r.last, rows[i].last);
    r.rings += rec.length;
    if (i % 5 == 0) console::write(screen, "'+', I5, ' series'", r.series);
  }
  console::write(screen, "'+', I5, ' series in file'", r.series);
  r.span = r.last - r.first + 1;

  // Reading never stops silently: say so when the data file holds more.
  if (warnings) {
    if (!ended_by_read) {
      // Whatever follows the 600th series is not read: reading it could
      // stop the run over data that would not be used anyway.
      if (file.more_text_follows()) {
        console::write(screen, "' >> Only the first 600 series of the data file are used'");
        console::write(*warnings, "'>> Only the first 600 series of the data file are used'");
      }
    } else if (file.line_number() > 0 && file.more_text_follows()) {
      // Line 0: the read took no line (a layout no reader serves was asked again).
      long line = file.line_number();
      console::write(screen, "' >> Reading stopped at line', I7, ' of the data file; the lines after it are not used'",
                     line);
      console::write(*warnings,
                     "'>> Reading stopped at line', I7, ' of the data file; the lines after it are not used'", line);
    }
  }
  return r;
}

}  // namespace velmar::selection
