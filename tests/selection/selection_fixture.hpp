// Helpers for the selection tests: a log that keeps its lines, and rows.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "format/layout.hpp"
#include "format/text.hpp"
#include "selection/tables.hpp"

namespace velmar::selection::testing {

// The log as a person reads it: one string per line.
class LogLines final : public console::RecordSink {
 public:
  void put(const console::Records& records) override {
    lines.insert(lines.end(), records.lines.begin(), records.lines.end());
  }
  std::string text() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }
  std::vector<std::string> lines;
};

inline SeriesRow row(const std::string& id, int first, int last, float score = 0.0f) {
  SeriesRow r;
  r.id = console::fixed(id, 8);
  r.first = first;
  r.last = last;
  r.length = last - first + 1;
  r.score = score;
  return r;
}

inline void fill(SeriesTable& table, const std::vector<SeriesRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) table[static_cast<int>(i) + 1] = rows[i];
}

// Five series over 1600-1709: at a target of 2 rows 1 and 2 are taken for
// the thin early years and row 4 by the first iteration.
inline std::vector<SeriesRow> example_rows() {
  return {row("R1", 1600, 1649, 900), row("R2", 1600, 1709, 200), row("R3", 1630, 1709, 500),
          row("R4", 1650, 1709, 100), row("R5", 1680, 1709, 300)};
}

}  // namespace velmar::selection::testing
