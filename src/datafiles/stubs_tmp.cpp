// Temporary: replaced by the readers, the writer and the format dialogue.
#include "datafiles/dispatch.hpp"
#include "datafiles/format_dialog.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"

namespace velmar::datafiles {
// Length 0 tells the caller that no series was read; the source is not advanced and the values
// stay as they were.
void DATR(console::Console&, console::LineSource&, SeriesRecord& rec, ValueBuffer&) { rec.length = 0; }
void TRRW(console::Console&, console::LineSource&, SeriesRecord& rec, ValueBuffer&, std::string_view) {
  rec.length = 0;
}
// Reports success without putting a record into the sink, whatever the length.
bool WRTCMP(std::string_view, std::int32_t, const ValueBuffer&, std::int32_t, console::RecordSink&) {
  return true;
}
char FMTID(console::Console&, console::LineSource&) { return ' '; }
int SHOWLN(console::Console&, console::LineSource&, int) { return 0; }
void FMTDLG(console::Console&, int) {}
// Only the length changes; rec.id and rec.first_year keep their contents.
void SERPAS(console::Console&, int, SeriesRecord& rec, ValueBuffer&) { rec.length = 0; }
}  // namespace velmar::datafiles
