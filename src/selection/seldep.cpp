#include "selection/seldep.hpp"

#include <algorithm>
#include <memory>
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

// Adds rows to a depth column: in series, or in trees, where a year counts
// a tree once however many of its cores cover it.
class DepthCounter {
 public:
  DepthCounter(YearSpan span, const std::vector<int>* tree_of) : span_(span), tree_of_(tree_of) {
    if (!tree_of_) return;
    int trees = 0;
    for (int t : *tree_of_) trees = std::max(trees, t + 1);
    cover_.assign(static_cast<std::size_t>(trees), std::vector<int>(static_cast<std::size_t>(span.years()) + 1, 0));
  }
  void clear(DepthColumn& depth) {
    for (int p = 1; p <= span_.years(); ++p) depth[p] = 0;
    for (auto& c : cover_) std::fill(c.begin(), c.end(), 0);
  }
  void add(DepthColumn& depth, int row, const SeriesRow& r) {
    int from = 0, to = 0;
    if (!positions(r, span_, from, to)) return;
    if (!tree_of_) {
      for (int p = from; p <= to; ++p) ++depth[p];
      return;
    }
    std::vector<int>& cover = cover_[tree(row)];
    for (int p = from; p <= to; ++p)
      if (cover[static_cast<std::size_t>(p)]++ == 0) ++depth[p];
  }
  // Whether the row would raise the depth of the year at p.
  bool raises(int row, int p) const { return !tree_of_ || cover_[tree(row)][static_cast<std::size_t>(p)] == 0; }
  bool in_series() const { return tree_of_ == nullptr; }

 private:
  std::size_t tree(int row) const { return static_cast<std::size_t>((*tree_of_)[static_cast<std::size_t>(row - 1)]); }
  YearSpan span_;
  const std::vector<int>* tree_of_;
  std::vector<std::vector<int>> cover_;  // per tree, the chosen cores covering each position
};

void count_rows(DepthCounter& counter, int ns, DepthColumn& depth, const SelectionStatus& status,
                const SeriesTable& rows, YearSpan span) {
  if (counter.in_series()) {
    // Each row counts from where it starts and stops after its end: the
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
    return;
  }
  counter.clear(depth);
  for (int i = 1; i <= ns; ++i)
    if (status[i] != 'X') counter.add(depth, i, rows[i]);
}

// Counted in trees, a thin year needs one core of each tree, not all of
// them: best score first, a row is taken where its tree covers a thin year
// of it that no row taken so far of that tree covers.
void thin_years_by_trees(YearSpan span, int ns, const Parameters& params, const YearTable& years,
                         const SeriesTable& rows, SelectionStatus& status, SelectionCounts& c, DepthCounter& counter) {
  auto scratch = std::make_unique<DepthColumn>();
  scratch->grow(span.years());
  counter.clear(*scratch);
  std::vector<int> order;
  for (int i = 1; i <= ns; ++i) {
    if (status[i] != 'X')
      counter.add(*scratch, i, rows[i]);
    else if (rows[i].length >= params.exclude_length)
      order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a].score < rows[b].score; });
  for (int i : order) {
    int from = 0, to = 0;
    if (!positions(rows[i], span, from, to)) continue;
    for (int p = from; p <= to; ++p)
      if (years.status[p] != '>' && counter.raises(i, p)) {
        status[i] = 'N';
        ++c.by_depth;
        counter.add(*scratch, i, rows[i]);
        break;
      }
  }
}

// Year status, then the series taken for length and for the years the
// collection cannot oversupply.
void first_stages(YearSpan span, int ns, const Parameters& params, YearTable& years, const SeriesTable& rows,
                  SelectionStatus& status, SelectionCounts& c, DepthCounter& counter, bool by_trees) {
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
  if (by_trees) {
    thin_years_by_trees(span, ns, params, years, rows, status, c, counter);
    return;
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
int best_row(int y, int p, int ns, int exclude, const SeriesTable& rows, const SelectionStatus& status,
             const DepthCounter& counter) {
  float best = kNoScore;
  int found = 0;
  for (int i = 1; i <= ns; ++i) {
    const SeriesRow& r = rows[i];
    if (status[i] == 'X' && r.first <= y && y <= r.last && r.length >= exclude && r.score < best &&
        counter.raises(i, p)) {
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

void DEPCNT(YearSpan span, int ns, DepthColumn& depth, SelectionStatus& status, const SeriesTable& rows, char mode,
            const std::vector<int>* tree_of) {
  DepthCounter counter(span, tree_of);
  count_rows(counter, ns, depth, status, rows, span);
  if (mode == 'A')
    for (int i = 1; i <= ns; ++i) status[i] = 'X';
}

int deepest_depth(YearSpan span, int ns, const SeriesTable& rows, const std::vector<int>* tree_of) {
  auto depth = std::make_unique<DepthColumn>();
  depth->grow(span.years());
  SelectionStatus status('_');
  status.grow(ns);
  DEPCNT(span, ns, *depth, status, rows, 'A', tree_of);
  int deepest = 0;
  for (int pos = 1; pos <= span.years(); ++pos) deepest = std::max(deepest, (*depth)[pos]);
  return deepest;
}

// Between iterations the depth only rises and the rows still open only
// become fewer, so a year the scan passed over (not under target, or no
// row to raise it) is passed over in every later iteration too. Each scan
// may therefore start at the year the previous one stopped at, and the
// depth is kept up to date by adding the one row taken, instead of
// recounting. The selection and the iteration count are those of
// recounting and rescanning from the first year every time.
SelectionCounts select_series(YearSpan span, int ns, const Parameters& params, YearTable& years,
                              const SeriesTable& rows, SelectionStatus& status, const std::vector<int>* tree_of) {
  SelectionCounts c;
  DepthCounter counter(span, tree_of);
  first_stages(span, ns, params, years, rows, status, c, counter, tree_of != nullptr);
  count_rows(counter, ns, years.depth, status, rows, span);
  int from = span.first;
  for (;;) {
    if (c.iterations > ns) break;
    ++c.iterations;
    int found = 0;
    int y = from;
    for (; y <= span.last; ++y)
      if (under_target(years, span.position(y), params.target) &&
          (found = best_row(y, span.position(y), ns, params.exclude_length, rows, status, counter)) != 0)
        break;
    if (found == 0) break;
    from = y;
    status[found] = 'N';
    ++c.by_depth;
    counter.add(years.depth, found, rows[found]);
  }
  return c;
}

SelectionOutcome SELDEP(const CopyFiles& files, console::RecordSink& log, YearSpan span, int ns,
                        const Parameters& params, YearTable& years, SeriesTable& rows, datafiles::ValueBuffer& values,
                        const std::vector<int>* tree_of) {
  SelectionOutcome outcome;
  SelectionStatus status('_');
  status.grow(ns);
  DEPCNT(span, ns, years.depth, status, rows, 'A', tree_of);
  outcome.collection = years.depth;

  depth_values(span, years.depth, values);
  // A depth is at most the number of series.
  const int depth_width = spaced(5, ns);
  ANNTAB(log, "ORIGINAL Sample Depth", span, values, depth_width);
  SPANRP(log, span, params.target, years.depth);

  const SelectionCounts c = select_series(span, ns, params, years, rows, status, tree_of);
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
