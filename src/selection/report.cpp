#include "selection/report.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "files/stop.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"
#include "terminal/files.hpp"

namespace velmar::selection {

namespace {

using console::cols;

// Past the table a report may go on for millions of rows: the first few
// are named, the rest counted.
constexpr int kSkipWarnings = 10;

// One cap for every kind of row that is skipped aloud.
struct SkipWarnings {
  int seen = 0;
  // Counts the row and says whether it is still among those named.
  bool name_next() { return seen++ < kSkipWarnings; }
  bool full() const { return seen >= kSkipWarnings; }
  std::string more() const { return std::to_string(seen - kSkipWarnings); }
  bool any_more() const { return seen > kSkipWarnings; }
};

// The fields `5X, A, 2I5, I7, 16X, F6.0, 30X, F5.0` of a table line.
std::optional<SeriesRow> series_fields(const std::string& line) {
  SeriesRow row;
  row.id = cols(line, 6, 13);
  auto first = console::read_int(cols(line, 14, 18));
  auto last = console::read_int(cols(line, 19, 23));
  auto length = console::read_int(cols(line, 24, 30));
  auto corr = console::read_real(cols(line, 47, 52), 0);
  auto sens = console::read_real(cols(line, 83, 87), 0);
  if (!first || !last || !length || !corr || !sens) return std::nullopt;
  row.first = *first;
  row.last = *last;
  row.length = *length;
  row.corr = *corr;
  row.sens = *sens;
  return row;
}

}  // namespace

ReportResult RDPT7(console::Console& con, console::RecordSink& log, int unit, const std::string& name,
                   SeriesTable& rows, int most) {
  console::write(con.screen, "' Reading MERIDAX output file '");
  console::write(log, "'MERIDAX output file:', 9X, A", console::shown_name(console::fit(name, 20)));
  ReportResult r;
  console::LineSource& file = con.file(unit);
  std::string line;

  bool found = false;
  while (file.read_line(line)) {
    ++r.lines_read;
    if (console::cols(line, 1, 20).find("PART 7:") != std::string::npos) {
      found = true;
      break;
    }
  }
  if (!found && file.read_failed())
    throw console::Failure{" >> Input error in MERIDAX output file " + console::trimmed(name)};

  SkipWarnings beyond_rows;
  SkipWarnings unreadable_rows;
  while (found && file.read_line(line)) {
    ++r.lines_read;
    line = console::fixed(line, 132);
    auto seq = console::read_int(cols(line, 1, 4));
    if (!seq || *seq <= 0) continue;
    const bool beyond = *seq > most || r.series == most;
    if (!beyond) rows.grow(*seq);
    auto fields = series_fields(line);
    // A row out of step is named before it is read; one that cannot be read
    // is capped as well, or a report of unreadable rows floods the screen.
    if (*seq != r.series + 1 && !(beyond && beyond_rows.full()) && (fields || unreadable_rows.name_next()))
      console::write(con.screen, "' >> MERIDAX read, count', 2I5", *seq, r.series);
    if (!fields) continue;
    // The total line ends the table whatever its number (a full table of
    // 600 numbers it 601); it has a row to keep its fields only within 600.
    if (line.find("Total or mean:") != std::string::npos) {
      if (*seq <= std::max(most, kMaxSeries)) {
        rows.grow(*seq);
        rows[*seq] = *fields;
      }
      break;
    }
    // The series table has 600 rows: a series beyond them is skipped, said aloud.
    if (beyond) {
      if (beyond_rows.name_next())
        console::write(con.screen, "' >> MERIDAX series', I5, ' is beyond the', I4, ' series of the program; skipped'",
                       *seq, most);
      continue;
    }
    rows[*seq] = *fields;
    ++r.series;
    // Lengths are taken as written: a sum beyond 32 bits stays at the largest.
    r.rings = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{r.rings} + fields->length, std::numeric_limits<std::int32_t>::max()));
    r.first = std::min(r.first, fields->first);
    r.last = std::max(r.last, fields->last);
  }

  if (beyond_rows.any_more())
    console::write(con.screen,
                   "' >> ', A, ' more MERIDAX series beyond the', I4, ' series of the program were skipped'",
                   beyond_rows.more(), most);
  if (beyond_rows.seen > 0 && most == kMaxSeries)
    console::write(con.screen, "' >> velmar select takes the file whole'");
  if (unreadable_rows.any_more())
    console::write(con.screen, "' >> ', A, ' more MERIDAX rows that could not be read were skipped'",
                   unreadable_rows.more());
  r.span = r.last - r.first + 1;
  console::close_unit(con, unit);
  console::write(con.screen, "I8, ' lines read from MERIDAX output'", r.lines_read);
  return r;
}

}  // namespace velmar::selection
