// The free-format reply reader: the first value of a reply.
// A reply that reads as an integer reads as the same number as a real.
#include <cmath>
#include <cstdlib>

#include "format/fields.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  std::string_view text = fuzz::as_text(data, size);
  std::int32_t i = 0;
  float r = 0.0f;
  console::FreeRead ri = console::read_free_int(text, i);
  console::FreeRead rr = console::read_free_real(text, r);
  if (ri == console::FreeRead::Value) {
    if (rr != console::FreeRead::Value) std::abort();
    const double want = static_cast<double>(i);
    if (std::fabs(r - want) > std::fabs(want) * 1e-6 + 1e-6) std::abort();
  }
  if ((ri == console::FreeRead::Null) != (rr == console::FreeRead::Null)) std::abort();
  if ((ri == console::FreeRead::NoValue) != (rr == console::FreeRead::NoValue)) std::abort();
  if (rr == console::FreeRead::Value && !std::isfinite(r)) std::abort();
  return 0;
}
