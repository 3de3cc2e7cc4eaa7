// The figures by trees at the capacity (600 series, two cores a tree,
// 4096 years), against the running r-bar of the same collection without
// them: what --ids costs a run.
#include <benchmark/benchmark.h>

#include <random>

#include "selection/statistics.hpp"
#include "selection/tree_run.hpp"

namespace {

using namespace velmar;

// Draws the length first and then a start that keeps the series inside -2000 to 2095: 60 years can
// start no later than 2036, while 4096 years can only start in -2000.
selection::Collection collection(int n) {
  std::mt19937 rng(533);
  std::uniform_int_distribution<int> length(60, 4096);
  std::uniform_real_distribution<float> value(0.2f, 2.0f);
  selection::Collection c;
  for (int i = 0; i < n; ++i) {
    selection::SeriesValues s;
    const int len = length(rng);
    s.first = -2000 + std::uniform_int_distribution<int>(0, 4096 - len)(rng);
    for (int k = 0; k < len; ++k) s.values.push_back(value(rng));
    c.push_back(std::move(s));
  }
  return c;
}

void BM_RunningRbarAlone(benchmark::State& state) {
  const selection::Collection c = collection(static_cast<int>(state.range(0)));
  // The collection comes from the same seed as in BM_TreeFigures, so for equal n both time the
  // same series.
  for (auto _ : state) benchmark::DoNotOptimize(selection::running_rbar(c, -2000, 2095));
}

void BM_TreeFigures(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const selection::Collection c = collection(n);
  auto rows = std::make_unique<selection::SeriesTable>();
  // Integer division pairs the rows, two cores to a tree: rows 1 and 2 become T1001A and T1001B,
  // row 3 starts T1002A, and row 600 is T1300B. Only the ids are filled in.
  for (int i = 1; i <= n; ++i) (*rows)[i].id = "T" + std::to_string(1000 + (i + 1) / 2) + (i % 2 ? "A" : "B");
  const selection::IdsRule automatic{selection::IdsRule::Kind::Auto};
  for (auto _ : state) benchmark::DoNotOptimize(selection::compute_tree_figures(c, *rows, n, {-2000, 2095}, automatic));
}

BENCHMARK(BM_RunningRbarAlone)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFigures)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace
