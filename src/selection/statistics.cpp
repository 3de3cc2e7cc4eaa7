#include "selection/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

#include "files/signals.hpp"

namespace velmar::selection {

namespace {

// Two passes (means first, then the centred sums), so that values far from
// zero lose nothing to cancellation.
template <class X, class Y>
std::optional<double> correlate(const X* x, const Y* y, int n) {
  if (n < 1) return std::nullopt;
  double mx = 0, my = 0;
  for (int k = 0; k < n; ++k) {
    mx += double(x[k]);
    my += double(y[k]);
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int k = 0; k < n; ++k) {
    const double dx = double(x[k]) - mx, dy = double(y[k]) - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  if (sxx == 0 || syy == 0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

// The pair's correlation over the years both cover within from..to.
std::optional<double> pair_correlation(const SeriesValues& a, const SeriesValues& b, int from, int to, int min_shared) {
  const int start = std::max({a.first, b.first, from});
  const int end = std::min({a.last(), b.last(), to});
  const int n = end - start + 1;
  if (n < min_shared || n < 1) return std::nullopt;
  return correlate(a.values.data() + (start - a.first), b.values.data() + (start - b.first), n);
}

// Running sums of pairs.
//
// Every series is shifted by its own mean, and a pair's sum of products is
// taken segment by segment (segments: the stretches between window ends,
// at most kMaxSegment years), each segment's products summed on their own
// before they are added to the windows that hold it. A series' sums of
// values and squares over a range come from its running sums at segment
// ends, which carry their rounding. A window's correlation is then
// cov / sqrt(vx vy) from those sums: O(1) per pair and window once the
// products are in. The products are taken for a strip of series at a time
// against each later series, so that each value is made ready once for
// many pairs.
//
// Cancellation: the one-pass form loses about (raw sum of squares /
// centred sum of squares) times the rounding of a sum. When that ratio
// passes kMostCancellation for either series (a window far from the
// series' mean compared with its spread: a step, a near-constant stretch)
// the pair's window is taken again in two passes, as exactly as before.

constexpr int kMaxSegment = 64;
constexpr double kMostCancellation = 1000;
constexpr int kStrip = 32;  // series whose pairs are summed side by side
constexpr int kBlock = 16;  // of them, those one pass of the products takes

struct Sums {
  double s1 = 0;  // shifted values
  double s2 = 0;  // their squares
};

// A running sum with its rounding carried (Neumaier), so that the
// difference of two running sums is as good as a sum over the range.
struct Running {
  double sum = 0;
  double carry = 0;
  void add(double x) {
    const double t = sum + x;
    carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  double since(const Running& before) const { return (sum - before.sum) + (carry - before.carry); }
};

class PairSums {
 public:
  // The series in the order the strips take them.
  using Series = std::vector<const SeriesValues*>;

  PairSums(const Series& c, const std::vector<Window>& windows) : c_(c) {
    for (const Window& w : windows)
      if (w.last >= w.first) {
        cut_.push_back(w.first);
        cut_.push_back(w.last + 1);
      }
    std::sort(cut_.begin(), cut_.end());
    cut_.erase(std::unique(cut_.begin(), cut_.end()), cut_.end());
    split_long_segments();
    if (cut_.size() < 2) return;
    segment_of_year_.assign(static_cast<std::size_t>(cut_.back() - cut_.front()), 0);
    for (std::size_t k = 0; k + 1 < cut_.size(); ++k)
      for (int y = cut_[k]; y < cut_[k + 1]; ++y) segment_of_year_[static_cast<std::size_t>(y - cut_.front())] = int(k);
    shift_.reserve(c.size());
    for (const SeriesValues* p : c) {
      const SeriesValues& s = *p;
      double sum = 0;
      for (float v : s.values) sum += v;
      shift_.push_back(s.values.empty() ? 0 : sum / double(s.values.size()));
    }
    running_sums();
  }

  int segments() const { return cut_.size() < 2 ? 0 : int(cut_.size()) - 1; }
  int segment_first(int k) const { return cut_[std::size_t(k)]; }
  int segment_last(int k) const { return cut_[std::size_t(k) + 1] - 1; }
  int segment_of(int year) const { return segment_of_year_[std::size_t(year - cut_.front())]; }

  bool present(std::size_t i, int k) const {
    return !c_[i]->values.empty() && c_[i]->first <= segment_last(k) && c_[i]->last() >= segment_first(k);
  }

  double shifted(std::size_t i, int year) const {
    const SeriesValues& s = *c_[i];
    return double(s.values[std::size_t(year - s.first)]) - shift_[i];
  }

  // Series i over the segment's years, 0 where it has no value.
  void fill(std::size_t i, int k, double* out) const {
    const SeriesValues& s = *c_[i];
    const int from = segment_first(k), to = segment_last(k);
    const int lo = std::max(from, s.first), hi = std::max(std::min(to, s.last()), lo - 1);
    const double shift = shift_[i];
    std::fill(out, out + (lo - from), 0.0);
    const float* v = s.values.data() + (lo - s.first);
    double* at = out + (lo - from);
    for (int t = 0; t <= hi - lo; ++t) at[t] = double(v[t]) - shift;
    std::fill(out + (hi + 1 - from), out + (to + 1 - from), 0.0);
  }

  // Sums of series i over lo..hi, which it covers and a window holds:
  // whole segments from the running sums, the ends year by year.
  Sums range(std::size_t i, int lo, int hi) const {
    Sums out;
    const int k_lo = segment_of(lo), k_hi = segment_of(hi);
    const int whole_from = lo == segment_first(k_lo) ? k_lo : k_lo + 1;
    const int whole_to = hi == segment_last(k_hi) ? k_hi : k_hi - 1;
    if (whole_from > whole_to) return by_year(i, lo, hi);
    const std::size_t from = at(i, whole_from), to = at(i, whole_to + 1);
    out.s1 = running_[to].since(running_[from]);
    out.s2 = running_[to + 1].since(running_[from + 1]);
    if (lo < segment_first(whole_from)) add(out, by_year(i, lo, segment_first(whole_from) - 1));
    if (hi > segment_last(whole_to)) add(out, by_year(i, segment_last(whole_to) + 1, hi));
    return out;
  }

 private:
  // Where series i's running sums at the start of segment k are.
  std::size_t at(std::size_t i, int k) const { return offset_[i] + std::size_t(2 * k - first_segment_[i]); }

  static void add(Sums& to, const Sums& more) {
    to.s1 += more.s1;
    to.s2 += more.s2;
  }

  Sums by_year(std::size_t i, int lo, int hi) const {
    Sums out;
    for (int y = lo; y <= hi; ++y) {
      const double d = shifted(i, y);
      out.s1 += d;
      out.s2 += d * d;
    }
    return out;
  }

  void split_long_segments() {
    std::vector<int> out;
    for (std::size_t k = 0; k < cut_.size(); ++k) {
      out.push_back(cut_[k]);
      if (k + 1 < cut_.size())
        for (int y = cut_[k] + kMaxSegment; y < cut_[k + 1]; y += kMaxSegment) out.push_back(y);
    }
    cut_ = std::move(out);
  }

  // For each series, its running sums at the start of each segment it
  // touches and after the last (values and squares side by side); the
  // segments of first_segment_ on, at offset_ (less twice the first).
  void running_sums() {
    // Sized first: growing it would hold the old and the new at once.
    std::size_t size = 0;
    for (const SeriesValues* p : c_) {
      const int lo = std::max(p->first, cut_.front()), hi = std::min(p->last(), cut_.back() - 1);
      if (!p->values.empty() && lo <= hi) size += 2 * std::size_t(segment_of(hi) - segment_of(lo) + 2);
    }
    running_.reserve(size);
    first_segment_.reserve(c_.size());
    offset_.reserve(c_.size());
    for (std::size_t i = 0; i < c_.size(); ++i) {
      const SeriesValues& s = *c_[i];
      const int lo = std::max(s.first, cut_.front()), hi = std::min(s.last(), cut_.back() - 1);
      if (s.values.empty() || lo > hi) {
        first_segment_.push_back(0);
        offset_.push_back(running_.size());
        continue;
      }
      const int k_lo = segment_of(lo), k_hi = segment_of(hi);
      first_segment_.push_back(2 * k_lo);
      offset_.push_back(running_.size());
      Running s1, s2;
      running_.push_back(s1);
      running_.push_back(s2);
      for (int k = k_lo; k <= k_hi; ++k) {
        for (int y = std::max(lo, segment_first(k)); y <= std::min(hi, segment_last(k)); ++y) {
          const double d = shifted(i, y);
          s1.add(d);
          s2.add(d * d);
        }
        running_.push_back(s1);
        running_.push_back(s2);
      }
    }
  }

  const Series& c_;
  std::vector<int> cut_;
  std::vector<int> segment_of_year_;
  std::vector<double> shift_;
  std::vector<std::size_t> offset_;
  std::vector<int> first_segment_;
  std::vector<Running> running_;
};

// Two and four doubles side by side.
using Two = double __attribute__((vector_size(16)));
using Four = double __attribute__((vector_size(32)));
static_assert(kBlock == 16 && kStrip % kBlock == 0);

// kBlock rows of the strip (year by year, a year's values `stride` apart)
// times one other series over a segment's years, two doubles at a time.
void block_times(const double* strip, std::size_t stride, const double* other, int years, double* out) {
  Two a0{}, a1{}, a2{}, a3{}, a4{}, a5{}, a6{}, a7{};
  for (int t = 0; t < years; ++t) {
    const double* row = strip + std::size_t(t) * stride;
    Two r[8];
    std::memcpy(r, row, sizeof r);
    const Two y = Two{} + other[t];
    a0 += r[0] * y;
    a1 += r[1] * y;
    a2 += r[2] * y;
    a3 += r[3] * y;
    a4 += r[4] * y;
    a5 += r[5] * y;
    a6 += r[6] * y;
    a7 += r[7] * y;
  }
  const Two all[] = {a0, a1, a2, a3, a4, a5, a6, a7};
  std::memcpy(out, all, sizeof all);
}

// The strip's rows (kStrip values a year) times two other series: the
// first's sums at out[0..kStrip), the second's after them.
void strip_products(const double* strip, const double* one, const double* two, int years, double* out) {
  for (int block = 0; block < kStrip; block += kBlock) {
    block_times(strip + block, kStrip, one, years, out + block);
    block_times(strip + block, kStrip, two, years, out + kStrip + block);
  }
}

int overlap(const SeriesValues& a, const SeriesValues& b) {
  return std::min(a.last(), b.last()) - std::max(a.first, b.first) + 1;
}

// Calls visit(window, a, b, r) for every pair a < b that shares at least
// min_shared years within a window and varies there; for each window in
// the order (a, b) ascending.
struct NoTotals {
  void operator()(int, double, long long) const {}
};

// Calls visit(window, a, b, r) for every pair a < b that shares at least
// min_shared years within a window and varies there (in no set order).
// With totals, the pairs of the common case (both series over the whole
// window) are given as sums instead: totals(window, sum of r, pairs).
template <class Visit, class Totals = NoTotals>
void for_each_window_pair(const Collection& all, const std::vector<Window>& windows, const StatisticsRules& rules,
                          Visit&& visit, Totals&& totals = {}) {
  constexpr bool by_totals = !std::is_same_v<std::decay_t<Totals>, NoTotals>;
  const std::size_t n = all.size();
  if (n < 2) return;
  // By first year, so that the series of a strip are there in the same
  // segments and few products are of a missing ring.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return all[x].first < all[y].first; });
  PairSums::Series c(n);
  for (std::size_t p = 0; p < n; ++p) c[p] = &all[order[p]];
  const PairSums sums(c, windows);
  // A pair by its places in the order, given back by series.
  const auto emit = [&](int window, std::size_t p, std::size_t q, double r) {
    visit(window, int(std::min(order[p], order[q])), int(std::max(order[p], order[q])), r);
  };
  const int segments = sums.segments();
  if (segments == 0) return;

  // The windows that hold each segment, each with a slot for its sums
  // while it is open; a slot is free again once its window is done.
  struct Held {
    int window;
    int slot;
  };
  const auto count = static_cast<std::size_t>(segments);
  std::vector<std::vector<Held>> holding(count), closing(count);
  int slots = 0;
  {
    std::vector<std::vector<int>> opening(count);
    for (std::size_t w = 0; w < windows.size(); ++w)
      if (windows[w].last >= windows[w].first)
        opening[std::size_t(sums.segment_of(windows[w].first))].push_back(int(w));
    std::vector<Held> open;
    std::vector<int> free_slots;
    for (int k = 0; k < segments; ++k) {
      for (int w : opening[std::size_t(k)]) {
        int slot = slots;
        if (free_slots.empty())
          ++slots;
        else {
          slot = free_slots.back();
          free_slots.pop_back();
        }
        open.push_back({w, slot});
      }
      holding[std::size_t(k)] = open;
      for (std::size_t o = 0; o < open.size();)
        if (windows[std::size_t(open[o].window)].last == sums.segment_last(k)) {
          closing[std::size_t(k)].push_back(open[o]);
          free_slots.push_back(open[o].slot);
          open.erase(open.begin() + std::ptrdiff_t(o));
        } else {
          ++o;
        }
    }
  }

  // The series each segment holds, and those with min_shared years in
  // each window, in series order: a strip looks at these, not at all.
  std::vector<std::vector<std::uint32_t>> present(count), can_pair(windows.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (c[i]->values.empty() || c[i]->last() < sums.segment_first(0) || c[i]->first > sums.segment_last(segments - 1))
      continue;
    for (int k = sums.segment_of(std::max(c[i]->first, sums.segment_first(0)));
         k <= sums.segment_of(std::min(c[i]->last(), sums.segment_last(segments - 1))); ++k)
      present[std::size_t(k)].push_back(std::uint32_t(i));
  }
  for (std::size_t w = 0; w < windows.size(); ++w)
    for (std::size_t i = 0; i < n; ++i)
      if (std::min(c[i]->last(), windows[w].last) - std::max(c[i]->first, windows[w].first) + 1 >= rules.min_shared)
        can_pair[w].push_back(std::uint32_t(i));

  std::vector<double> acc(std::size_t(slots) * kStrip * n, 0.0);
  // The partners each slot has sums of, to be cleared for its next window.
  std::vector<char> touched(std::size_t(slots) * n, 0);
  std::vector<std::vector<std::size_t>> to_clear(static_cast<std::size_t>(slots));
  std::vector<double> strip(std::size_t(kMaxSegment) * kStrip, 0.0), other(2 * kMaxSegment, 0.0);
  std::vector<std::size_t> others;
  std::vector<char> near(n, 0);
  // A series' figures over a window it covers; scale 0: not there, or
  // not a series the running sums can take there.
  struct Whole {
    double sum = 0;
    double mean = 0;
    double scale = 0;
  };
  std::vector<Whole> whole(n);
  std::vector<std::size_t> inside, common, rest;
  double dot[2 * kStrip];
  for (std::size_t first = 0; first + 1 < n; first += kStrip) {
    const std::size_t rows = std::min<std::size_t>(kStrip, n - first);
    // Pairs that cannot share min_shared years anywhere are never summed.
    for (std::size_t b = first + 1; b < n; ++b) {
      near[b] = 0;
      for (std::size_t i = 0; i < rows && first + i < b; ++i)
        if (overlap(*c[first + i], *c[b]) >= rules.min_shared) near[b] = 1;
    }
    // The pairs of the strip's rows in a window that closes: from..end are
    // the series from the strip's first on that can pair there.
    using Place = std::vector<std::uint32_t>::const_iterator;
    const auto finish = [&](int window, const Window& win, int slot_index, Place from, Place end) {
      const int length = win.last - win.first + 1;
      const bool can_be_common = length >= rules.min_shared;
      // Only series with min_shared years in the window can pair there.
      // Partners after the strip: over the whole window (common) or not.
      inside.clear();
      common.clear();
      rest.clear();
      for (auto it = from; it != end; ++it) {
        const std::size_t b = *it;
        if (!(near[b] || b < first + rows)) continue;
        whole[b] = {};
        if (c[b]->first <= win.first && c[b]->last() >= win.last) {
          const Sums sb = sums.range(b, win.first, win.last);
          const double v = sb.s2 - sb.s1 * sb.s1 / length;
          if (v > 0 && sb.s2 <= kMostCancellation * v) whole[b] = {sb.s1, sb.s1 / length, 1 / std::sqrt(v)};
        }
        if (b < first + rows)
          inside.push_back(b);
        else
          (whole[b].scale > 0 && can_be_common ? common : rest).push_back(b);
      }
      const double* slot = acc.data() + std::size_t(slot_index) * n * kStrip;
      // Four sums, so that one addition need not wait for the one before.
      double part[4] = {};
      long long summed = 0;
      const auto one = [&](std::size_t a, std::size_t b) {
        if (!near[b]) return;
        const double sxy = slot[b * kStrip + (a - first)];
        const Whole &wa = whole[a], &wb = whole[b];
        if (wa.scale > 0 && wb.scale > 0 && can_be_common) {
          const double r = (sxy - wa.sum * wb.mean) * wa.scale * wb.scale;
          if constexpr (by_totals) {
            part[b & 3] += r;
            ++summed;
          } else {
            emit(window, a, b, r);
          }
          return;
        }
        const int lo = std::max({c[a]->first, c[b]->first, win.first});
        const int hi = std::min({c[a]->last(), c[b]->last(), win.last});
        const int shared = hi - lo + 1;
        if (shared < rules.min_shared || shared < 1) return;
        const Sums sa = sums.range(a, lo, hi), sb = sums.range(b, lo, hi);
        const double vx = sa.s2 - sa.s1 * sa.s1 / shared, vy = sb.s2 - sb.s1 * sb.s1 / shared;
        std::optional<double> r;
        if (vx > 0 && vy > 0 && sa.s2 <= kMostCancellation * vx && sb.s2 <= kMostCancellation * vy)
          r = (sxy - sa.s1 * sb.s1 / shared) / std::sqrt(vx * vy);
        else
          r = pair_correlation(all[std::min(order[a], order[b])], all[std::max(order[a], order[b])], win.first,
                               win.last, rules.min_shared);
        if (r) emit(window, a, b, *r);
      };
      // By totals, the common partners of a row over the whole window are
      // summed below, the strip's rows side by side.
      alignas(32) double scale[kStrip] = {}, offset[kStrip] = {};
      long long rows_common = 0;
      for (std::size_t at = 0; at < inside.size(); ++at) {
        const std::size_t a = inside[at];
        for (std::size_t later = at + 1; later < inside.size(); ++later) one(a, inside[later]);
        const bool row_common = whole[a].scale > 0 && can_be_common;
        if (by_totals && row_common) {
          scale[a - first] = whole[a].scale;
          offset[a - first] = whole[a].sum * whole[a].scale;
          ++rows_common;
        } else {
          for (std::size_t b : common) one(a, b);
        }
        for (std::size_t b : rest) one(a, b);
      }
      if constexpr (by_totals) {
        if (rows_common > 0 && !common.empty()) {
          // r = (sxy scale_a - sum_a scale_a mean_b) scale_b; a row that is
          // not common has scale 0 and adds 0.
          constexpr int quads = kStrip / 4;
          Four sc[quads], of[quads], sum[quads] = {};
          std::memcpy(sc, scale, sizeof sc);
          std::memcpy(of, offset, sizeof of);
          for (std::size_t b : common) {
            const double* sxy = slot + b * kStrip;
            const Four mean = Four{} + whole[b].mean, sb = Four{} + whole[b].scale;
            for (int q = 0; q < quads; ++q) {
              Four x;
              std::memcpy(&x, sxy + 4 * q, sizeof x);
              sum[q] += (x * sc[q] - of[q] * mean) * sb;
            }
          }
          Four both{};
          for (int q = 0; q < quads; ++q) both += sum[q];
          part[0] += (both[0] + both[1]) + (both[2] + both[3]);
          summed += rows_common * static_cast<long long>(common.size());
        }
      }
      if (summed > 0) totals(window, (part[0] + part[1]) + (part[2] + part[3]), summed);
    };
    for (int k = 0; k < segments; ++k) {
      console::signals::check();
      const std::vector<Held>& held = holding[std::size_t(k)];
      const int years = sums.segment_last(k) - sums.segment_first(k) + 1;
      bool any = false;
      for (std::size_t i = 0; i < kStrip; ++i) {
        const bool here = i < rows && sums.present(first + i, k);
        if (here) sums.fill(first + i, k, other.data());
        for (int t = 0; t < years; ++t) strip[std::size_t(t) * kStrip + i] = here ? other[std::size_t(t)] : 0.0;
        any = any || here;
      }
      if (any && !held.empty()) {
        // The other series present here, two at a time.
        others.clear();
        const std::vector<std::uint32_t>& here = present[std::size_t(k)];
        for (auto b = std::upper_bound(here.begin(), here.end(), first); b != here.end(); ++b)
          if (near[*b]) others.push_back(*b);
        for (std::size_t o = 0; o < others.size(); o += 2) {
          const bool pair = o + 1 < others.size();
          sums.fill(others[o], k, other.data());
          if (pair) sums.fill(others[o + 1], k, other.data() + kMaxSegment);
          strip_products(strip.data(), other.data(), pair ? other.data() + kMaxSegment : other.data(), years, dot);
          for (std::size_t p = 0; p < (pair ? 2u : 1u); ++p) {
            const std::size_t b = others[o + p];
            const double* d = dot + p * kStrip;
            for (const Held& h : held) {
              const std::size_t at = std::size_t(h.slot) * n + b;
              if (!touched[at]) {
                touched[at] = 1;
                to_clear[std::size_t(h.slot)].push_back(b);
              }
              double* to = acc.data() + at * kStrip;
              for (std::size_t i = 0; i < kStrip; ++i) to[i] += d[i];
            }
          }
        }
      }
      for (const Held& h : closing[std::size_t(k)]) {
        const Window& win = windows[std::size_t(h.window)];
        const std::vector<std::uint32_t>& pairing = can_pair[std::size_t(h.window)];
        const auto from = std::lower_bound(pairing.begin(), pairing.end(), first);
        if (from != pairing.end() && *from < first + rows) finish(h.window, win, h.slot, from, pairing.end());
        double* slot = acc.data() + std::size_t(h.slot) * n * kStrip;
        for (std::size_t b : to_clear[std::size_t(h.slot)]) {
          std::fill(slot + b * kStrip, slot + (b + 1) * kStrip, 0.0);
          touched[std::size_t(h.slot) * n + b] = 0;
        }
        to_clear[std::size_t(h.slot)].clear();
      }
    }
  }
}

}  // namespace

std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
  return correlate(x.data(), y.data(), static_cast<int>(std::min(x.size(), y.size())));
}

std::optional<double> mean_sensitivity(const std::vector<float>& values) {
  double sum = 0;
  int pairs = 0;
  for (std::size_t t = 1; t < values.size(); ++t) {
    const double before = values[t - 1], now = values[t];
    if (now + before == 0) continue;
    sum += std::fabs(2 * (now - before) / (now + before));
    ++pairs;
  }
  if (pairs == 0) return std::nullopt;
  return sum / pairs;
}

std::vector<SeriesFigures> series_figures(const Collection& c, const StatisticsRules& rules) {
  std::vector<SeriesFigures> out(c.size());
  if (c.empty()) return out;
  int first = c[0].first, last = c[0].last();
  for (const SeriesValues& s : c) {
    first = std::min(first, s.first);
    last = std::max(last, s.last());
  }
  // Year by year, the sum and count of every series; a series' others are
  // the year's total without it.
  const std::size_t years = static_cast<std::size_t>(std::max(last - first + 1, 0));
  std::vector<double> sum(years, 0.0);
  std::vector<int> count(years, 0);
  for (const SeriesValues& s : c)
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(s.first - first) + k;
      sum[at] += s.values[k];
      ++count[at];
    }
  std::vector<double> own, others;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const SeriesValues& s = c[i];
    own.clear();
    others.clear();
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(s.first - first) + k;
      if (count[at] < 2) continue;
      own.push_back(s.values[k]);
      others.push_back((sum[at] - s.values[k]) / (count[at] - 1));
    }
    if (static_cast<int>(own.size()) >= rules.min_shared) out[i].corr = pearson(own, others);
    out[i].sens = mean_sensitivity(s.values);
  }
  return out;
}

std::optional<double> mean_pair_correlation(const Collection& c, int from, int to, const StatisticsRules& rules) {
  double sum = 0;
  long long pairs = 0;
  for_each_window_pair(c, {{from, to, std::nullopt}}, rules, [&](int, int, int, double r) {
    sum += r;
    ++pairs;
  });
  if (pairs == 0) return std::nullopt;
  return sum / double(pairs);
}

void visit_window_pairs(const Collection& c, const std::vector<Window>& windows, const StatisticsRules& rules,
                        const std::function<void(int, int, int, double)>& visit) {
  for_each_window_pair(c, windows, rules, visit);
}

std::vector<std::vector<PairCorrelation>> window_pair_correlations(const Collection& c,
                                                                   const std::vector<Window>& windows,
                                                                   const StatisticsRules& rules) {
  std::vector<std::vector<PairCorrelation>> out(windows.size());
  for_each_window_pair(c, windows, rules, [&](int w, int a, int b, double r) {
    out[std::size_t(w)].push_back({a, b, r});
  });
  // Into the order (a, b): placed by b, then (keeping that order) by a.
  std::vector<PairCorrelation> by_b;
  std::vector<std::size_t> start(c.size() + 1);
  const auto place = [&](const std::vector<PairCorrelation>& from, std::vector<PairCorrelation>& to,
                         int PairCorrelation::*key) {
    std::fill(start.begin(), start.end(), 0);
    for (const PairCorrelation& p : from) ++start[std::size_t(p.*key) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    to.resize(from.size());
    for (const PairCorrelation& p : from) to[start[std::size_t(p.*key)]++] = p;
  };
  for (std::vector<PairCorrelation>& pairs : out) {
    place(pairs, by_b, &PairCorrelation::b);
    place(by_b, pairs, &PairCorrelation::a);
  }
  return out;
}

std::vector<Window> running_windows(int first, int last, const StatisticsRules& rules) {
  std::vector<Window> out;
  if (last < first) return out;
  const int length = std::max(rules.window_length, 1), step = std::max(rules.window_step, 1);
  if (last - first + 1 <= length) return {{first, last, std::nullopt}};
  int start = first;
  for (; start + length - 1 <= last; start += step) out.push_back({start, start + length - 1, std::nullopt});
  if (out.back().last < last) out.push_back({last - length + 1, last, std::nullopt});
  return out;
}

int window_of_year(const std::vector<Window>& windows, int year) {
  int best = 0;
  // Twice the distance to a centre, in whole numbers.
  long long best_distance = -1;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const long long distance = std::llabs(2LL * year - windows[k].first - windows[k].last);
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<int>(k);
      best_distance = distance;
    }
  }
  return best;
}

RbarFigures rbar_figures(const Collection& c, int first, int last, const StatisticsRules& rules) {
  RbarFigures out;
  std::vector<Window> windows = running_windows(first, last, rules);
  if (windows.empty()) return out;
  // The whole span is one more window: its pairs take the same products.
  windows.push_back({first, last, std::nullopt});
  // Four sums by the partner's place, so that one addition need not wait
  // for the one before.
  struct Total {
    double part[4] = {};
    long long pairs = 0;
  };
  std::vector<Total> total(windows.size());
  for_each_window_pair(
      c, windows, rules,
      [&](int w, int, int b, double r) {
        Total& t = total[std::size_t(w)];
        t.part[b & 3] += r;
        ++t.pairs;
      },
      [&](int w, double sum, long long pairs) {
        Total& t = total[std::size_t(w)];
        t.part[0] += sum;
        t.pairs += pairs;
      });
  for (std::size_t w = 0; w < windows.size(); ++w)
    if (const Total& t = total[w]; t.pairs > 0)
      windows[w].rbar = ((t.part[0] + t.part[1]) + (t.part[2] + t.part[3])) / double(t.pairs);
  out.whole = windows.back().rbar;
  windows.pop_back();
  for (int year = first; year <= last; ++year)
    out.by_year.push_back(windows[std::size_t(window_of_year(windows, year))].rbar);
  return out;
}

std::vector<std::optional<double>> running_rbar(const Collection& c, int first, int last,
                                                const StatisticsRules& rules) {
  return rbar_figures(c, first, last, rules).by_year;
}

std::optional<double> eps(int n, double rbar) {
  const double denominator = 1 + (n - 1) * rbar;
  // Past the pole of a negative r-bar the formula means nothing.
  if (denominator <= 0) return std::nullopt;
  return n * rbar / denominator;
}

EpsTarget target_for_eps(double wanted, std::optional<double> rbar, int deepest) {
  if (rbar && *rbar > 0)
    for (int n = 1; n <= deepest; ++n)
      if (auto e = eps(n, *rbar); e && *e >= wanted) return {n, true};
  return {deepest, false};
}

}  // namespace velmar::selection
