/*
 * Routes one request for a series to the reader that serves the layout code. SERPAS sends the
 * compact, decade and XML codes straight to their readers and looks up the rest in the layout
 * table. read_unit_series builds the source from a unit of the run and, when no reader answers,
 * turns to the format dialogue.
 */
#include "datafiles/dispatch.hpp"

#include "datafiles/format_dialog.hpp"
#include "datafiles/layouts.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/xml_reader.hpp"
#include "format/text.hpp"
#include "terminal/console_diagnostics.hpp"

namespace velmar::datafiles {

bool SERPAS(const SeriesSource& from, SeriesRecord& rec, ValueBuffer& values, MendedTally* tally) {
  rec.length = 0;
  switch (from.layout) {
    case code::Compact: DATR(from.screen, from.file, rec, values); return true;
    case code::Measurement:
    case code::Thousandths: TRRW(from.screen, from.file, rec, values, DecadeLayout::Measurement, tally); return true;
    case code::Index: TRRW(from.screen, from.file, rec, values, DecadeLayout::Index); return true;
    // Its warnings are said once, in the scan (the one pass with a tally).
    case code::Xml: read_xml(from.screen_and_log, from.file, rec, values, tally != nullptr); return true;
    default: break;
  }
  // Codes whose table entry carries a parser, Heidelberg for one, end here; with no entry or no
  // parser the result is false and rec.length stays 0.
  if (const Layout* l = layout_of(from.layout); l && l->parser) {
    read_whole_file(from.screen, from.file, rec, values, tally, l->parser);
    return true;
  }
  return false;
}

void read_unit_series(console::Console& con, int unit, SeriesRecord& rec, ValueBuffer& values, MendedTally* tally) {
  console::ConsoleDiagnostics screen(con);
  console::ScreenAndLogDiagnostics screen_and_log(con);
  if (SERPAS({con.file(unit), con.unit(unit).format_code, screen, screen_and_log}, rec, values, tally)) return;
  // No reader serves this layout: ask again; this call delivers nothing.
  console::write(con.screen, "1X, A", console::kBell);
  // FMTDLG stores the new code in the unit, so it takes effect at the next call.
  FMTDLG(con, unit);
  rec.id = std::string(8, ' ');
  rec.first_year = 0;
  rec.length = 0;
}

}  // namespace velmar::datafiles
