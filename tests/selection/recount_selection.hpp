// The selection done the plain way, as the oracle for select_series: every
// iteration recounts the whole depth column and scans again from the first
// year. select_series keeps the depth up to date and resumes its scan; the
// two must choose the same rows in the same number of iterations.
#pragma once
#include <algorithm>

#include "selection/seldep.hpp"
#include "selection/tables.hpp"

namespace velmar::selection::testing {

inline SelectionCounts select_series_recount(YearSpan span, int ns, const Parameters& params, YearTable& years,
                                             const SeriesTable& rows, SelectionStatus& status) {
  auto covers = [&](int i, int y) { return rows[i].first <= y && y <= rows[i].last; };
  auto may_raise = [&](int i) { return status[i] == 'X' && rows[i].length >= params.exclude_length; };
  SelectionCounts c;

  for (int y = span.first; y <= span.last; ++y) {
    const int d = years.depth[span.position(y)];
    years.status[span.position(y)] = d < params.target ? '<' : d == params.target ? '=' : '>';
  }
  for (int i = 1; i <= ns; ++i) {
    if (rows[i].length < params.include_length) continue;
    status[i] = 'L';
    ++c.by_length;
  }
  // A row that covers a year the collection cannot oversupply is taken.
  for (int i = 1; i <= ns; ++i) {
    if (!may_raise(i)) continue;
    bool needed = false;
    for (int y = std::max(rows[i].first, span.first); y <= std::min(rows[i].last, span.last) && !needed; ++y)
      needed = years.status[span.position(y)] != '>';
    if (!needed) continue;
    status[i] = 'N';
    ++c.by_depth;
  }

  while (c.iterations <= ns) {
    ++c.iterations;
    DEPCNT(span, ns, years.depth, status, rows, 'S');
    int taken = 0;
    for (int y = span.first; y <= span.last && taken == 0; ++y) {
      const int p = span.position(y);
      if (years.depth[p] >= params.target || years.status[p] == '<') continue;
      // The lowest score below 8e12 among the rows that could raise y; the earlier row on a tie.
      float lowest = 8.0e12f;
      for (int i = 1; i <= ns; ++i) {
        if (may_raise(i) && covers(i, y) && rows[i].score < lowest) {
          lowest = rows[i].score;
          taken = i;
        }
      }
    }
    if (taken == 0) break;
    status[taken] = 'N';
    ++c.by_depth;
  }
  return c;
}

}  // namespace velmar::selection::testing
