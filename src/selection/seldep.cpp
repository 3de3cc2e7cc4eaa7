#include "selection/seldep.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "console/files.hpp"
#include "console/stop.hpp"
#include "selection/anntab.hpp"
#include "selection/copy_pass.hpp"
#include "selection/spans.hpp"

namespace velmar::selection {

namespace {

// A score at or above this is never taken.
constexpr float kNoScore = 8.0e12f;

// Positions (1-based) of the years of a row that lie inside first..last;
// false when it covers none of them.
bool positions(const SeriesRow& r, int first, int last, int& from, int& to) {
  const int lo = std::max(r.first, first);
  const int hi = std::min(r.last, last);
  if (lo > hi) return false;
  from = lo - first + 1;
  to = hi - first + 1;
  return true;
}

void add_row(DepthColumn& depth, const SeriesRow& r, int first, int last) {
  int from = 0, to = 0;
  if (!positions(r, first, last, from, to)) return;
  for (int p = from; p <= to; ++p) ++depth[p];
}

// Steps shared by both selections: year status, then the series taken for
// length and for the years the collection cannot oversupply.
void first_stages(int first, int last, int ns, int target, int include, int exclude, YearTable& years,
                  const SeriesTable& rows, SelectionStatus& status, SelectionCounts& c) {
  const int span = last - first + 1;
  // under[p]: years 1..p whose collection depth is at most the target.
  std::vector<int> under(static_cast<std::size_t>(std::max(span, 0)) + 1, 0);
  for (int p = 1; p <= span; ++p) {
    const int d = years.depth[p];
    years.status[p] = d < target ? '<' : (d > target ? '>' : '=');
    under[p] = under[p - 1] + (years.status[p] != '>');
  }
  for (int i = 1; i <= ns; ++i) {
    if (rows[i].length >= include) {
      status[i] = 'L';
      ++c.by_length;
    }
  }
  for (int i = 1; i <= ns; ++i) {
    int from = 0, to = 0;
    if (status[i] == 'X' && rows[i].length >= exclude && positions(rows[i], first, last, from, to) &&
        under[to] - under[from - 1] > 0) {
      status[i] = 'N';
      ++c.by_depth;
    }
  }
}

// The unselected row with the lowest score that could raise year y; the
// earlier row wins a tie. 0 when there is none.
int best_row(int y, int ns, int exclude, const SeriesTable& rows, const SelectionStatus& status) {
  float best = kNoScore;
  int found = 0;
  for (int i = 1; i <= ns; ++i) {
    const SeriesRow& r = rows[i];
    if (status[i] == 'X' && r.first <= y && y <= r.last && r.length >= exclude && r.score < best) {
      best = r.score;
      found = i;
    }
  }
  return found;
}

bool under_target(const YearTable& years, int p, int target) {
  return years.depth[p] < target && years.status[p] != '<';
}

}  // namespace

void DEPCNT(int first, int last, int ns, DepthColumn& depth, SelectionStatus& status, const SeriesTable& rows,
            char mode) {
  for (int y = first; y <= last; ++y) depth[y - first + 1] = 0;
  for (int i = 1; i <= ns; ++i)
    if (status[i] != 'X') add_row(depth, rows[i], first, last);
  if (mode == 'A')
    for (int i = 1; i <= ns; ++i) status[i] = 'X';
}

SelectionCounts select_series_recount(int first, int last, int ns, int target, int include, int exclude,
                                      YearTable& years, const SeriesTable& rows, SelectionStatus& status) {
  SelectionCounts c;
  first_stages(first, last, ns, target, include, exclude, years, rows, status, c);
  for (;;) {
    if (c.iterations > ns) break;
    ++c.iterations;
    DEPCNT(first, last, ns, years.depth, status, rows, 'S');
    int found = 0;
    for (int y = first; y <= last && found == 0; ++y)
      if (under_target(years, y - first + 1, target)) found = best_row(y, ns, exclude, rows, status);
    if (found == 0) break;
    status[found] = 'N';
    ++c.by_depth;
  }
  return c;
}

// Between iterations the depth only rises and the rows still open only
// become fewer, so a year the scan passed over (not under target, or no
// row to raise it) is passed over in every later iteration too. Each scan
// may therefore start at the year the previous one stopped at, and the
// depth is kept up to date by adding the one row taken, instead of
// recounting. The selection and the iteration count are the same.
SelectionCounts select_series(int first, int last, int ns, int target, int include, int exclude, YearTable& years,
                              const SeriesTable& rows, SelectionStatus& status) {
  SelectionCounts c;
  first_stages(first, last, ns, target, include, exclude, years, rows, status, c);
  DEPCNT(first, last, ns, years.depth, status, rows, 'S');
  int from = first;
  for (;;) {
    if (c.iterations > ns) break;
    ++c.iterations;
    int found = 0;
    int y = from;
    for (; y <= last; ++y)
      if (under_target(years, y - first + 1, target) && (found = best_row(y, ns, exclude, rows, status)) != 0)
        break;
    if (found == 0) break;
    from = y;
    status[found] = 'N';
    ++c.by_depth;
    add_row(years.depth, rows[found], first, last);
  }
  return c;
}

void SELDEP(console::Console& con, console::RecordSink& log, int first, int last, int ns, int target, int include,
            int exclude, YearTable& years, SeriesTable& rows, datafiles::ValueBuffer& values) {
  SelectionStatus status('_');
  DEPCNT(first, last, ns, years.depth, status, rows, 'A');

  for (int y = first; y <= last; ++y) values[y - first + 1] = static_cast<float>(years.depth[y - first + 1]);
  ANNTAB(log, "ORIGINAL Sample Depth", first, last, values);
  SPANRP(log, first, last, target, years.depth);

  const SelectionCounts c = select_series(first, last, ns, target, include, exclude, years, rows, status);

  for (int y = first; y <= last; ++y) values[y - first + 1] = static_cast<float>(years.depth[y - first + 1]);
  ANNTAB(log, "SELECTION Sample Depth", first, last, values);
  console::write(log,
                 "/, I4, ' iterations', /, /, I6, ' series selected for length', /, I6, "
                 "' series selected for sample depth', /, I6, ' total series selected', /, /, "
                 "'Selection status of each series  Key:  L  Selected for length', /, "
                 "39X, 'N  Selected for sample depth', /, 39X, 'X  Omitted', /, "
                 "' Seq  Ident    Start / End Years  Status'",
                 c.iterations, c.by_length, c.by_depth, c.by_length + c.by_depth);

  bool any_omitted = false;
  for (int i = 1; i <= ns; ++i) any_omitted = any_omitted || status[i] == 'X';
  if (!any_omitted) {
    console::write(con.screen, "A", " New file would include all series; no new file was created");
    console::write(log, "/, A", "New file would include all series; no new file was created");
    std::string unused;
    console::OPENFL(con, console::kNewUnit, unused, 0, ">D");
    throw console::Stop::normal_end("See LOG file for info");
  }
  copy_pass(con, log, ns, rows, status, values);
}

}  // namespace velmar::selection
