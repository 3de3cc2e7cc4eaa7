#include "selection/anntab.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

std::string whole(float v, int width) {
  // Anything no field can hold shows as asterisks, as an overflow does.
  if (!std::isfinite(v) || std::fabs(v) >= 1e9f) return std::string(static_cast<std::size_t>(width), '*');
  return console::format_int(std::llround(v), width);
}

}  // namespace

void ANNTAB(console::RecordSink& log, std::string_view title, YearSpan span, const datafiles::ValueBuffer& values,
            int width) {
  int n = console::LASTNB(title);
  if (n > kMaxTitle) n = kMaxTitle;
  console::write(log, "/, 1X, A", std::string(title.substr(0, static_cast<std::size_t>(n))));
  std::vector<console::Item> digits;
  for (int d = 0; d <= 9; ++d) digits.emplace_back(console::Wide{d, width});
  console::write_list(log, "26X, 'Annual values', /, ' Date ', 10I5", digits);
  if (span.first < -10) {
    // -0 right-aligned where the first header has its 0.
    std::vector<console::Item> minus{" Date" + std::string(static_cast<std::size_t>(width - 1), ' ') + "-0"};
    for (int d = -9; d <= -1; ++d) minus.emplace_back(console::Wide{d, width});
    console::write_list(log, "A, 9I5", minus);
  }

  const std::size_t line_length = std::max<std::size_t>(kLineLength, 7 + 10 * static_cast<std::size_t>(width));
  int y = span.first;
  while (y <= span.last) {
    std::string line(line_length, ' ');
    line.replace(0, 5, console::format_int(y, 5));
    for (;;) {
      const int s = slot(y);
      line.replace(static_cast<std::size_t>(width * (s - 1) + 7), static_cast<std::size_t>(width),
                   whole(values[span.position(y)], width));
      const bool end_of_line = s == 10 || y == span.last;
      ++y;
      if (end_of_line) break;
    }
    console::write(log, "A", line.substr(0, static_cast<std::size_t>(console::LASTNB(std::string_view(line)))));
  }
}

}  // namespace velmar::selection
