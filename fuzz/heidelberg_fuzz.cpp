// The Heidelberg reader over arbitrary file text, series after series.
#include "datafiles/heidelberg_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::read_every_series(data, size,
                          [](console::Diagnostics& diag, console::LineSource& file, datafiles::SeriesRecord& rec,
                             datafiles::ValueBuffer& values) {
                            // A new tally for each call, so counts do not carry over between
                            // series.
                            datafiles::MendedTally tally;
                            try {
                              datafiles::read_whole_file(diag, file, rec, values, &tally, datafiles::parse_heidelberg);
                            } catch (const console::Failure&) {
                              // read_every_series handles only Stop and EndOfInput, so a refusal
                              // is turned into its no-series signal here: the length of 0 ends the
                              // loop as an ordinary outcome.
                              rec.length = 0;  // refused: not the layout
                            }
                          });
  return 0;
}
