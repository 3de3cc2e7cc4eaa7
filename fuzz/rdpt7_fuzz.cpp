// RDPT7 on an arbitrary report; the series count never passes the table.
#include <cstdlib>

#include "fuzz_support.hpp"
#include "selection/report.hpp"
#include "selection/units.hpp"
#include "terminal/console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::Session s;
  auto file = console::LineFile::from_text(fuzz::as_text(data, size));
  if (!file) return 0;
  // RDPT7 is given a unit number rather than a file, so the text must be attached to that unit
  // before the call.
  s.con.unit(selection::kReportUnit).file = std::move(file);
  fuzz::DropSink log;
  auto rows = std::make_unique<selection::SeriesTable>();
  fuzz::normal_ends([&] {
    selection::ReportResult r = selection::RDPT7(s.con, log, selection::kReportUnit, "REPORT.TXT", *rows);
    // Zero series is a valid result for a report that yields none; kMaxSeries itself is still
    // allowed.
    if (r.series < 0 || r.series > selection::kMaxSeries) std::abort();
  });
  return 0;
}
