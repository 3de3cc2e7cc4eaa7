#include "selection/anntab.hpp"

#include <cmath>
#include <string>

#include "format/text.hpp"

namespace velmar::selection {

namespace {

constexpr int kMaxTitle = 120;
constexpr std::size_t kLineLength = 128;

// Column slot 1..10 of a year: years ending in 0 first, for negative years
// too (-10 in slot 1, -9 in slot 2, -1 in slot 10).
int slot(int y) {
  if (y >= 0) return y % 10 + 1;
  const int s = 11 - (-(y % 10));
  return s == 11 ? 1 : s;
}

std::string whole(float v) {
  // Anything no I5 field can hold shows as asterisks, as an overflow does.
  if (!std::isfinite(v) || std::fabs(v) >= 1e9f) return "*****";
  return console::format_int(std::llround(v), 5);
}

}  // namespace

void ANNTAB(console::RecordSink& log, std::string_view title, YearSpan span, const datafiles::ValueBuffer& values) {
  int n = console::LASTNB(title);
  if (n > kMaxTitle) n = kMaxTitle;
  console::write(log, "/, 1X, A", std::string(title.substr(0, static_cast<std::size_t>(n))));
  console::write(log, "26X, 'Annual values', /, ' Date ', 10I5", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  if (span.first < -10) console::write(log, "' Date    -0', 9I5", -9, -8, -7, -6, -5, -4, -3, -2, -1);

  int y = span.first;
  while (y <= span.last) {
    std::string line(kLineLength, ' ');
    line.replace(0, 5, console::format_int(y, 5));
    for (;;) {
      const int s = slot(y);
      line.replace(static_cast<std::size_t>(5 * s + 2), 5, whole(values[span.position(y)]));
      const bool end_of_line = s == 10 || y == span.last;
      ++y;
      if (end_of_line) break;
    }
    console::write(log, "A", line.substr(0, static_cast<std::size_t>(console::LASTNB(std::string_view(line)))));
  }
}

}  // namespace velmar::selection
