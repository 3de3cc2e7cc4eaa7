#include "selection/scan.hpp"

#include <algorithm>

#include "console/files.hpp"
#include "datafiles/dispatch.hpp"
#include "datafiles/readers.hpp"
#include "selection/units.hpp"

namespace velmar::selection {

namespace {

void read_next(console::Console& con, int unit, datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values) {
  if (unit == kDataUnit)
    datafiles::SERPAS(con, unit, rec, values);
  else
    datafiles::DATR(con, con.file(unit), rec, values);
}

}  // namespace

ScanResult SPNSCN(console::Console& con, int unit, SeriesTable& rows, datafiles::ValueBuffer& values,
                  console::RecordSink& log) {
  ScanResult r;
  console::write(con.screen, "' Finding time spans', /");
  console::rewind_unit(con, unit);

  bool ended_by_read = false;
  for (int i = 1; i <= kMaxSeries; ++i) {
    datafiles::SeriesRecord rec;
    read_next(con, unit, rec, values);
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
    if (i % 5 == 0) console::write(con.screen, "'+', I5, ' series'", r.series);
  }
  console::write(con.screen, "'+', I5, ' series in file'", r.series);
  r.span = r.last - r.first + 1;

  // Reading never stops silently: say so when the data file holds more.
  if (unit == kDataUnit) {
    console::LineFile& file = con.file(unit);
    if (!ended_by_read) {
      // Whatever follows the 600th series is not read: reading it could
      // stop the run over data that would not be used anyway.
      if (file.more_text_follows()) {
        console::write(con.screen, "' >> Only the first 600 series of the data file are used'");
        console::write(log, "'>> Only the first 600 series of the data file are used'");
      }
    } else if (file.line_number() > 0 && file.more_text_follows()) {
      // Line 0: the read took no line (a layout no reader serves was asked again).
      long line = file.line_number();
      console::write(con.screen, "' >> Reading stopped at line', I7, ' of the data file; the lines after it are not used'",
                     line);
      console::write(log, "'>> Reading stopped at line', I7, ' of the data file; the lines after it are not used'", line);
    }
  }
  return r;
}

}  // namespace velmar::selection
