// DATR over arbitrary file text, series after series until no series.
#include "datafiles/readers.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::read_every_series(data, size,
                          [](console::Diagnostics& diag, console::LineSource& file, datafiles::SeriesRecord& rec,
                             datafiles::ValueBuffer& values) { datafiles::DATR(diag, file, rec, values); });
  return 0;
}
