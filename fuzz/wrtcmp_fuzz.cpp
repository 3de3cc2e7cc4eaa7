// WRTCMP then DATR: whatever series is written reads back with its
// identifier, first year and length, and its values within the precision
// of six columns; only values beyond any power of ten are refused.
// Input: 2 bytes length, 2 bytes first year, 8 bytes identifier, floats.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  if (size < 12) return 0;
  const int n = 1 + (data[0] | data[1] << 8) % datafiles::kMaxValues;
  const std::int32_t first = static_cast<std::int16_t>(data[2] | data[3] << 8);
  std::string id(8, ' ');
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t c = data[4 + k];
    id[k] = c >= 33 && c <= 126 ? static_cast<char>(c) : ' ';
  }
  auto values = std::make_unique<datafiles::ValueBuffer>();
  double bound = 1.0;
  for (int i = 1; i <= n; ++i) {
    float v = 0.0f;
    const std::size_t at = 12 + 4 * static_cast<std::size_t>(i - 1);
    if (at + 4 <= size) std::memcpy(&v, data + at, 4);
    if (!std::isfinite(v)) v = 0.0f;
    (*values)[i] = v;
    bound = std::max({bound, double(v), -10.0 * v});
  }

  auto file = console::LineFile::scratch();
  if (!file) return 0;
  const bool written = datafiles::WRTCMP(id, n, *values, first, *file);
  if (!written) {
    if (bound < 1e21) std::abort();
    return 0;
  }
  file->rewind();
  fuzz::QuietDiagnostics diag;
  datafiles::SeriesRecord rec;
  auto back = std::make_unique<datafiles::ValueBuffer>();
  datafiles::DATR(diag, *file, rec, *back);
  if (rec.length != n || rec.first_year != first || rec.id != id) std::abort();
  const double tolerance = bound * 1e-4;
  for (int i = 1; i <= n; ++i)
    if (!(std::fabs(double((*back)[i]) - double((*values)[i])) <= tolerance)) std::abort();
  datafiles::SeriesRecord next;
  datafiles::DATR(diag, *file, next, *back);
  if (next.length != 0) std::abort();
  return 0;
}
