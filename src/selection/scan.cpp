#include "selection/scan.hpp"

#include <algorithm>
#include <string>

namespace velmar::selection {

namespace {

// Says to the log and, as its twin, to the screen.
void tell(console::RecordSink& screen, console::RecordSink& log, const console::Records& said) {
  log.put(said);
  screen.put(console::on_screen(said));
}

// One line per kind of mending that occurred, in this order.
void report_mended(console::RecordSink& screen, console::RecordSink& log, const datafiles::MendedTally& tally) {
  using datafiles::Mended;
  struct Warning {
    Mended kind;
    const char* text;
  };
  static constexpr Warning kWarnings[] = {
      {Mended::MissingRing, " missing rings inside series (end markers) read as 0; first at line"},
      {Mended::Thousandths999, " values 999 in thousandths series read as 0.999; first at line"},
      {Mended::NoEndMarker, " series without an end marker before another identifier; first at line"},
      {Mended::OutOfOrder, " lines out of decade order placed by their own year; first at line"},
      {Mended::SkippedLine, " lines inside series could not be read and were skipped; first at line"},
  };
  for (const Warning& w : kWarnings) {
    const auto& k = tally[w.kind];
    if (k.count == 0) continue;
    tell(screen, log, console::records("'>>', I7, A, I7", k.count, std::string(w.text), k.first_line));
  }
  for (const std::string& note : tally.notes) tell(screen, log, console::records("A", note));
}

}  // namespace

ScanResult SPNSCN(console::RecordSink& screen, console::LineSource& file, const SeriesReader& read, SeriesTable& rows,
                  datafiles::ValueBuffer& values, console::RecordSink* warnings, int most, KeptSeries* kept) {
  ScanResult r;
  console::write(screen, "' Finding time spans', /");
  file.rewind();

  datafiles::MendedTally tally;
  bool ended_by_read = false;
  for (int i = 1; i <= most; ++i) {
    rows.grow(i);
    datafiles::SeriesRecord rec;
    const datafiles::SeriesPlace place = datafiles::place_of(file);
    read(rec, values, warnings ? &tally : nullptr);
    rows[i].id = rec.id;
    rows[i].place = place;
    if (rec.length < 1) {
      ended_by_read = true;
      break;
    }
    r.series = i;
    if (kept) {
      SeriesValues& s = kept->series.emplace_back();
      s.first = rec.first_year;
      s.values.reserve(static_cast<std::size_t>(rec.length));
      for (int k = 1; k <= rec.length; ++k) s.values.push_back(values[k]);
      kept->said.push_back({rec.tree, rec.core});
    }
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
    report_mended(screen, *warnings, tally);
    r.mended = tally;
    if (!ended_by_read) {
      // Whatever follows the last series the table holds is not read:
      // reading it could stop the run over data that would not be used anyway.
      if (file.more_text_follows()) {
        r.more_than_capacity = true;
        tell(screen, *warnings, console::records("'>> Only the first', I4, ' series of the data file are used'", most));
        if (most == kMaxSeries) tell(screen, *warnings, console::records("'>> velmar select takes the file whole'"));
      }
    } else if (file.line_number() > 0 && file.more_text_follows()) {
      // Line 0: the read took no line (a layout no reader serves was asked again).
      long line = file.line_number();
      r.stopped_at_line = line;
      tell(screen, *warnings,
           console::records("'>> Reading stopped at line', I7, ' of the data file; the lines after it are not used'",
                            line));
    }
  }
  return r;
}

}  // namespace velmar::selection
