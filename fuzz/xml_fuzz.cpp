// The XML reader over arbitrary file text, series after series until no
// series; a file it refuses is an ordinary outcome.
#include "datafiles/xml_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  try {
    fuzz::read_every_series(data, size,
                            [](console::Diagnostics& diag, console::LineSource& file, datafiles::SeriesRecord& rec,
                               datafiles::ValueBuffer& values) {
                              // read_every_series reads a LineFile made from the text.
                              datafiles::read_xml(diag, static_cast<console::LineFile&>(file), rec, values, true);
                            });
  } catch (const console::Failure& f) {
    if (fuzz::read_out) *fuzz::read_out += "refused " + f.message + '\n';
  }
  return 0;
}
