/*
 * Splits the span into runs of years by comparing each year's depth with the target, logs the runs
 * and sums up their shares. The report reads a finished depth column twice, once for each side of
 * the target; DEPRPT first builds that column from the rows. Depth columns are indexed by the
 * span's positions, not by calendar year.
 */
#include "selection/spans.hpp"

#include <algorithm>

namespace velmar::selection {

namespace {

// Writes every maximal run of years on the wanted side of the target;
// returns the number of years they hold.
int write_spans(console::RecordSink& log, console::LayoutOf<int, int, int> layout, YearSpan span, int target,
                const DepthColumn& depth, bool at_or_above) {
  int years = 0;
  int y = span.first;
  while (y <= span.last) {
    // With target 20 and depths 18, 20, 21, 19 from 1900, the first pass logs 1901 to 1902 and the
    // second 1900 and 1903 as runs of one year.
    if ((depth[span.position(y)] >= target) != at_or_above) {
      ++y;
      continue;
    }
    const int start = y;
    while (y + 1 <= span.last && (depth[span.position(y + 1)] >= target) == at_or_above) ++y;
    const int n = y - start + 1;
    console::write(log, layout, start, y, n);
    years += n;
    ++y;
  }
  return years;
}

}  // namespace

void SPANRP(console::RecordSink& log, YearSpan span, int target, const DepthColumn& depth) {
  console::write(log, "/, 'Time spans at or above target sample depth of', I4, ' series:'", target);
  const int ok = write_spans(log, "'  Depth is OK from', I6, ' to', 2I6, ' years'", span, target, depth, true);
  console::write(log, "/, 'Time spans below target sample depth:'");
  const int low = write_spans(log, "'  Below depth from', I6, ' to', 2I6, ' years'", span, target, depth, false);
  const int total = span.years();
  // Multiplied before the division, in whole numbers; the span must hold at least one year, or the
  // total divides by 0.
  const float ok_pct = static_cast<float>(ok * 100) / static_cast<float>(total);
  const float low_pct = static_cast<float>(low * 100) / static_cast<float>(total);
  console::write(log,
                 "/, 'Sample depth OK in', I7, ' years', F7.2, ' %', /, 'Low sample depth in', I6, ' years', F7.2, "
                 "' %', /, 'Total time span is', I7, ' years'",
                 ok, ok_pct, low, low_pct, total);
  // A year falls in exactly one of the two passes, so this line appears only if the walk and
  // span.years() disagree.
  if (ok + low != total) console::write(log, "/, '>> Years=', I5, '; OK+Low=', I5", total, ok + low);
}

void DEPRPT(console::RecordSink& log, YearSpan span, int ns, int target, YearTable& years, const SeriesTable& rows) {
  for (int p = 1; p <= span.years(); ++p) years.depth[p] = 0;
  for (int i = 1; i <= ns; ++i) {
    // Only the years inside the span have a place in the column.
    const int from = std::max(rows[i].first, span.first);
    // A row wholly outside the span ends up with from after to, and the loop adds nothing.
    const int to = std::min(rows[i].last, span.last);
    for (int y = from; y <= to; ++y) ++years.depth[span.position(y)];
  }
  SPANRP(log, span, target, years.depth);
}

}  // namespace velmar::selection
