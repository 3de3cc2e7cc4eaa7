// The level sample-depth selection at capacity: 600 series over 4096 years,
// target 20, with the depth recounted every iteration and kept up to date.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "../tests/selection/recount_selection.hpp"
#include "selection/seldep.hpp"
#include "selection/tables.hpp"

namespace {

using namespace velmar::selection;

constexpr int kFirst = -2000;
constexpr int kLast = kFirst + kMaxYears - 1;
constexpr YearSpan kSpan{kFirst, kLast};

// Series of 60 years up to longest, placed at random on the span.
std::unique_ptr<SeriesTable> collection(int ns, int longest) {
  auto rows = std::make_unique<SeriesTable>();
  std::mt19937 rng(4096);
  std::uniform_int_distribution<int> length(60, longest);
  std::uniform_real_distribution<float> score(1.0f, 2000.0f);
  for (int i = 1; i <= ns; ++i) {
    SeriesRow& r = (*rows)[i];
    r.length = length(rng);
    r.first = std::uniform_int_distribution<int>(kFirst, kLast - r.length + 1)(rng);
    r.last = r.first + r.length - 1;
    r.score = score(rng);
  }
  // One series across the whole span, so the span is the capacity.
  (*rows)[1].first = kFirst;
  (*rows)[1].last = kLast;
  (*rows)[1].length = kMaxYears;
  return rows;
}

template <SelectionCounts (*Select)(YearSpan, int, const Parameters&, YearTable&, const SeriesTable&, SelectionStatus&)>
void BM_Select(benchmark::State& state) {
  const int ns = static_cast<int>(state.range(0));
  const auto rows = collection(ns, static_cast<int>(state.range(1)));
  auto years = std::make_unique<YearTable>();
  const Parameters params{.target = 20, .include_length = kMaxYears + 1, .exclude_length = 0};
  SelectionCounts c;
  for (auto _ : state) {
    SelectionStatus status('_');
    DEPCNT(kSpan, ns, years->depth, status, *rows, 'A');
    c = Select(kSpan, ns, params, *years, *rows, status);
    benchmark::DoNotOptimize(c);
  }
  state.counters["iterations"] = c.iterations;
  state.counters["selected"] = c.by_depth + c.by_length;
}

// Arguments: series, longest series. Long series leave little to choose
// (few iterations); series up to 400 years make the iterations do the work.
BENCHMARK(BM_Select<select_series>)
    ->Name("select_series")
    ->Args({600, kMaxYears})
    ->Args({600, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Select<testing::select_series_recount>)
    ->Name("select_series_recount")
    ->Args({600, kMaxYears})
    ->Args({600, 400})
    ->Unit(benchmark::kMillisecond);

}  // namespace
