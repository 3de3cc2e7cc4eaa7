// The column-table reader over arbitrary file text, as a plain table and as
// the archive's template, series after series.
#include "datafiles/column_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  for (datafiles::WholeFileParser parser : {datafiles::parse_column_table, datafiles::parse_template}) {
    fuzz::read_every_series(data, size,
                            [parser](console::Diagnostics& diag, console::LineSource& file,
                                     datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values) {
                              datafiles::MendedTally tally;
                              try {
                                datafiles::read_whole_file(diag, file, rec, values, &tally, parser);
                              } catch (const console::Failure&) {
                                rec.length = 0;  // refused: not a table
                              }
                            });
  }
  return 0;
}
