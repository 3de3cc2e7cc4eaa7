#include "datafiles/writer.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "format/text.hpp"

namespace velmar::datafiles {

namespace {

// value x 10^p formed in double; negative powers divide, so that whole
// powers of ten stay exact.
double scaled(double value, int p) {
  double t = 1.0;
  for (int i = 0; i < std::abs(p); ++i) t *= 10.0;
  return p >= 0 ? value * t : value / t;
}

}  // namespace

bool WRTCMP(std::string_view id, std::int32_t length, const ValueBuffer& values, std::int32_t first_year,
            console::RecordSink& file) {
  if (length <= 0) return true;
  if (length > values.size()) return false;
  const int n = length;

  // Bound B (room for a minus sign: -10 x value) and the first largest magnitude.
  float bound = 1.0f;
  float largest = 0.0f;
  int k = 1;
  for (int i = 1; i <= n; ++i) {
    const float v = values[i];
    if (!std::isfinite(v)) return false;
    bound = std::max({bound, v, static_cast<float>(-10.0 * static_cast<double>(v))});
    if (std::fabs(v) > largest) {
      largest = std::fabs(v);
      k = i;
    }
  }

  // The power of ten. Besides the bound, every stored integer must fit six
  // columns: a negative value can round to -100000, which needs seven.
  std::vector<long long> ints(static_cast<std::size_t>(n));
  bool found = false;
  for (int p = 16; p >= -16 && !found; --p) {
    if (!(scaled(bound, p) < 999999.5)) continue;
    found = true;
    const double t = scaled(1.0, std::abs(p));  // formed once for the series
    for (int i = 1; i <= n; ++i) {
      const double v = values[i];
      const long long x = static_cast<long long>(std::round(p >= 0 ? v * t : v / t));
      ints[static_cast<std::size_t>(i - 1)] = x;
      if (x > 999999 || x < -99999) {
        found = false;
        break;
      }
    }
  }
  if (!found) return false;

  // Trailing zeros that every integer shares, up to six (a zero has any
  // number): each integer is divided by ten only while the others allow.
  int shared = 6;
  for (long long x : ints)
    for (int t = 0; t < shared; ++t, x /= 10)
      if (x % 10 != 0) {
        shared = t;
        break;
      }
  long long d = 1;
  for (int j = 0; j < shared; ++j) d *= 10;
  const int w = shared < 6 ? 6 - shared : 1;
  if (d >= 10)
    for (long long& x : ints) x /= d;

  int e = 0;
  const long long ik = ints[static_cast<std::size_t>(k - 1)];
  if (ik != 0)
    e = static_cast<int>(std::round(std::log10(static_cast<double>(largest) / std::fabs(static_cast<double>(ik)))));

  const int per_line = 80 / w;
  const std::string value_format = "(" + console::format_int(per_line, 2) + "F" + console::format_int(w, 1) + ".0)";
  const std::string name = console::trimmed(id.substr(0, std::min<std::size_t>(id.size(), 40)));
  console::write(file, "I8,'=N',I8,'=I ',A,T69,I3,A8,'~'", n, first_year, name, e, value_format);

  file.put(console::integer_records(per_line, w, ints));
  return true;
}

}  // namespace velmar::datafiles
