// TRRW in mode "IR" over arbitrary file text, series after series.
#include <cstdlib>

#include "datafiles/readers.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::Session s;
  auto file = console::LineFile::from_text(fuzz::as_text(data, size));
  if (!file) return 0;
  datafiles::ValueBuffer values;
  fuzz::normal_ends([&] {
    for (int k = 0; k < fuzz::kMaxCalls; ++k) {
      datafiles::SeriesRecord rec;
      datafiles::TRRW(s.con, *file, rec, values, "IR");
      // The value buffer's capacity is never exceeded, nor the field widths.
      if (rec.length > datafiles::kMaxValues || rec.id.size() != 8) std::abort();
      if (rec.length < 1) break;
    }
  });
  return 0;
}
