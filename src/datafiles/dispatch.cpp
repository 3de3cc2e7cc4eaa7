#include "datafiles/dispatch.hpp"

#include "datafiles/format_dialog.hpp"
#include "datafiles/layouts.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/xml_reader.hpp"
#include "format/text.hpp"
#include "terminal/console_diagnostics.hpp"

namespace velmar::datafiles {

void SERPAS(console::Console& con, int unit, SeriesRecord& rec, ValueBuffer& values, MendedTally* tally) {
  rec.length = 0;
  const char code = con.unit(unit).format_code;
  console::LineFile& file = con.file(unit);
  console::ConsoleDiagnostics diag(con);
  switch (code) {
    case code::Compact: DATR(diag, file, rec, values); return;
    case code::Measurement:
    case code::Thousandths: TRRW(diag, file, rec, values, DecadeLayout::Measurement, tally); return;
    case code::Index: TRRW(diag, file, rec, values, DecadeLayout::Index); return;
    // Its warnings are said once, in the scan (the one pass with a tally).
    case code::Xml: read_xml(con, unit, rec, values, tally != nullptr); return;
    default: break;
  }
  if (const Layout* l = layout_of(code); l && l->parser) {
    read_whole_file(diag, file, rec, values, tally, l->parser);
    return;
  }
  // No reader serves this layout: ask again; this call delivers nothing.
  console::write(con.screen, "1X, A", console::kBell);
  FMTDLG(con, unit);
  rec.id = std::string(8, ' ');
  rec.first_year = 0;
  rec.length = 0;
}

}  // namespace velmar::datafiles
