// The fixed-field reader. First byte: implied decimals; the rest: the field.
// A field that reads as an integer reads as the same number as a real.
#include <cmath>
#include <cstdlib>

#include "format/fields.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  if (size == 0) return 0;
  const int implied = data[0] % 8;
  std::string_view field = fuzz::as_text(data + 1, size - 1);
  auto i = console::read_int(field);
  auto r = console::read_real(field, implied);
  auto r0 = console::read_real(field, 0);
  if (i) {
    if (!r || !r0) std::abort();
    const double want = static_cast<double>(*i);
    if (std::fabs(*r0 - want) > std::fabs(want) * 1e-6 + 1e-6) std::abort();
  }
  if (r && !std::isfinite(*r)) std::abort();
  return 0;
}
