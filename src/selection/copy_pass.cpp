/*
 * Copies the selected series from the data file into the new file in row order, logging a line for
 * each row passed. A series that is read must agree with its table row before it is written; a
 * mismatch, or values that do not fit the layout, discards the new file and ends the run.
 */
#include "selection/copy_pass.hpp"

#include <string>

#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"

namespace velmar::selection {

void copy_pass(const CopyFiles& files, console::RecordSink& log, int ns, const SeriesTable& rows,
               const SelectionStatus& status, datafiles::ValueBuffer& values) {
  int written = 0;
  const int seq = spaced(4, ns);
  files.data.rewind();
  // Rows the scan of this file made say where each series starts: only the
  // selected ones need reading. Rows of a report are checked one by one.
  bool placed = true;
  // One row without a place turns the shortcut off for all rows, and the file is then read from
  // its start in sequence.
  for (int i = 1; i <= ns; ++i) placed = placed && rows[i].place.has_value();
  for (int i = 1; i <= ns; ++i) {
    const SeriesRow& row = rows[i];
    datafiles::SeriesRecord rec;
    // The record is filled from the row itself, so the comparison below holds and the log line
    // still has its years.
    if (placed && status[i] == 'X') {
      rec.id = row.id;
      rec.first_year = row.first;
      rec.length = row.length;
    } else {
      // Skipped series leave the file position behind, hence the move before each read. Without
      // places, omitted series are read too, to reach the next one.
      if (placed) datafiles::go_to_place(files.data, *row.place);
      files.read(rec, values, nullptr);
    }
    const std::string id = console::fixed(rec.id, 8);
    const std::string row_id = console::fixed(row.id, 8);
    if (id != row_id || rec.first_year != row.first || rec.length != row.length) {
      console::discard(files.new_file);
      console::write(files.screen,
                     "/, I4, ' >> Discrepancy: ', A, 2X, A, 4I5, /, "
                     "' Data file is not the same as the file used in MERIDAX.', /, ' No new file was created'",
                     console::Wide{i, seq}, id, row_id, rec.first_year, row.first, rec.length, row.length);
      console::write(log,
                     "/, I4, ' >> Discrepancy: ', A, 2X, A, 4I5, /, "
                     "'Data file is not the same as the file used in MERIDAX; no ', 'new file was created'",
                     console::Wide{i, seq}, id, row_id, rec.first_year, row.first, rec.length, row.length);
      throw console::Stop::normal_end(">> Discrepancy found");
    }
    const char* word = " omitted";
    if (status[i] != 'X') {
      // The buffer holds this series' values, because only status X can bypass the read.
      if (!datafiles::WRTCMP(row_id, rec.length, values, rec.first_year, *files.new_file.file)) {
        // Leave no incomplete new file behind.
        console::discard(files.new_file);
        const std::string what = ">> Series " + console::trimmed(row_id) +
                                 ": its values do not fit the compact layout; no new file was created";
        console::write(log, "/, A", what);
        throw console::Stop{what};
      }
      ++written;
      // One entry per series written, not per row: statuses L, X, N give two entries.
      if (files.decimals) files.decimals->push_back(rec.decimals);
      console::write(files.screen, "'+', I5", written);
      word = "INCLUDED";
    }
    console::write(log, "I4, 2X, A, 3I6, 2(4X, A)", console::Wide{i, seq}, row_id, rec.first_year, rec.last_year(),
                   rec.length, status[i], std::string(word));
  }
}

}  // namespace velmar::selection
