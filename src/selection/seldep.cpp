#include "selection/seldep.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "files/stop.hpp"
#include "selection/anntab.hpp"
#include "selection/copy_pass.hpp"
#include "selection/spans.hpp"

namespace velmar::selection {

namespace {

// A score at or above this is never taken.
constexpr float kNoScore = 8.0e12f;

// Positions of the years of a row that lie inside the span; false when it
// covers none of them.
bool positions(const SeriesRow& r, YearSpan span, int& from, int& to) {
  const int lo = std::max(r.first, span.first);
  const int hi = std::min(r.last, span.last);
  if (lo > hi) return false;
  from = span.position(lo);
  to = span.position(hi);
  return true;
}

void add_row(DepthColumn& depth, const SeriesRow& r, YearSpan span) {
  int from = 0, to = 0;
  if (!positions(r, span, from, to)) return;
  for (int p = from; p <= to; ++p) ++depth[p];
}

// Year status, then the series taken for length and for the years the
// collection cannot oversupply.
void first_stages(YearSpan span, int ns, const Parameters& params, YearTable& years, const SeriesTable& rows,
                  SelectionStatus& status, SelectionCounts& c) {
  const int n = span.years();
  // under[p]: years 1..p whose collection depth is at most the target.
  std::vector<int> under(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
  for (int p = 1; p <= n; ++p) {
    const int d = years.depth[p];
    years.status[p] = d < params.target ? '<' : (d > params.target ? '>' : '=');
    under[p] = under[p - 1] + (years.status[p] != '>');
  }
  for (int i = 1; i <= ns; ++i) {
    if (rows[i].length >= params.include_length) {
      status[i] = 'L';
      ++c.by_length;
    }
  }
  for (int i = 1; i <= ns; ++i) {
    int from = 0, to = 0;
    if (status[i] == 'X' && rows[i].length >= params.exclude_length && positions(rows[i], span, from, to) &&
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

// The depth column as values, for the year table of the log.
void depth_values(YearSpan span, const DepthColumn& depth, datafiles::ValueBuffer& values) {
  values.make_room(span.years());
  for (int p = 1; p <= span.years(); ++p) values[p] = static_cast<float>(depth[p]);
}

std::string nothing_selected(int ns, const Parameters& params, const SeriesTable& rows) {
  std::int32_t longest = 0;
  for (int i = 1; i <= ns; ++i) longest = std::max(longest, rows[i].length);
  std::string why = " >> No series was selected";
  if (longest < params.exclude_length)
    why += ": every series is shorter than the exclude length of " + std::to_string(params.exclude_length) + " years";
  return why;
}

}  // namespace

void DEPCNT(YearSpan span, int ns, DepthColumn& depth, SelectionStatus& status, const SeriesTable& rows, char mode) {
  // Each row counts where it starts and stops counting after its end; the
  // running sum of those is the depth, whatever the rows' lengths.
  const int n = span.years();
  std::vector<int> change(static_cast<std::size_t>(std::max(n, 0)) + 2, 0);
  for (int i = 1; i <= ns; ++i) {
    int from = 0, to = 0;
    if (status[i] != 'X' && positions(rows[i], span, from, to)) {
      ++change[static_cast<std::size_t>(from)];
      --change[static_cast<std::size_t>(to) + 1];
    }
  }
  int running = 0;
  for (int p = 1; p <= n; ++p) depth[p] = running += change[static_cast<std::size_t>(p)];
  if (mode == 'A')
    for (int i = 1; i <= ns; ++i) status[i] = 'X';
}

// Between iterations the depth only rises and the rows still open only
// become fewer, so a year the scan passed over (not under target, or no
// row to raise it) is passed over in every later iteration too. Each scan
// may therefore start at the year the previous one stopped at, and the
// depth is kept up to date by adding the one row taken, instead of
// recounting. The selection and the iteration count are those of
// recounting and rescanning from the first year every time.
SelectionCounts select_series(YearSpan span, int ns, const Parameters& params, YearTable& years,
                              const SeriesTable& rows, SelectionStatus& status) {
  SelectionCounts c;
  first_stages(span, ns, params, years, rows, status, c);
  DEPCNT(span, ns, years.depth, status, rows, 'S');
  int from = span.first;
  for (;;) {
    if (c.iterations > ns) break;
    ++c.iterations;
    int found = 0;
    int y = from;
    for (; y <= span.last; ++y)
      if (under_target(years, span.position(y), params.target) &&
          (found = best_row(y, ns, params.exclude_length, rows, status)) != 0)
        break;
    if (found == 0) break;
    from = y;
    status[found] = 'N';
    ++c.by_depth;
    add_row(years.depth, rows[found], span);
  }
  return c;
}

SelectionOutcome SELDEP(const CopyFiles& files, console::RecordSink& log, YearSpan span, int ns,
                        const Parameters& params, YearTable& years, SeriesTable& rows, datafiles::ValueBuffer& values) {
  SelectionOutcome outcome;
  SelectionStatus status('_');
  status.grow(ns);
  DEPCNT(span, ns, years.depth, status, rows, 'A');
  outcome.collection = years.depth;

  depth_values(span, years.depth, values);
  // A depth is at most the number of series.
  const int depth_width = spaced(5, ns);
  ANNTAB(log, "ORIGINAL Sample Depth", span, values, depth_width);
  SPANRP(log, span, params.target, years.depth);

  const SelectionCounts c = select_series(span, ns, params, years, rows, status);
  outcome.status = status;

  depth_values(span, years.depth, values);
  ANNTAB(log, "SELECTION Sample Depth", span, values, depth_width);
  console::write(log,
                 "/, I4, ' iterations', /, /, I6, ' series selected for length', /, I6, "
                 "' series selected for sample depth', /, I6, ' total series selected', /, /, "
                 "'Selection status of each series  Key:  L  Selected for length', /, "
                 "39X, 'N  Selected for sample depth', /, 39X, 'X  Omitted', /, "
                 "' Seq  Ident    Start / End Years  Status'",
                 console::Wide{c.iterations, spaced(4, c.iterations)}, c.by_length, c.by_depth,
                 c.by_length + c.by_depth);

  // An empty new file is no selection: the run fails and says why.
  if (c.by_length + c.by_depth == 0) throw console::Failure{nothing_selected(ns, params, rows)};

  bool any_omitted = false;
  for (int i = 1; i <= ns; ++i) any_omitted = any_omitted || status[i] == 'X';
  outcome.every_series = !any_omitted;
  if (!any_omitted) {
    const console::Records none = console::records("'New file would include all series; no new file was created'");
    files.screen.put(console::on_screen(none));
    log.put(console::after_an_empty_record(none));
    console::discard(files.new_file);
    return outcome;
  }
  copy_pass(files, log, ns, rows, status, values);
  return outcome;
}

}  // namespace velmar::selection
