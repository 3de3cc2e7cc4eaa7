// The figures computed from the series, on seeded collections up to the
// capacity: each series' correlation and sensitivity, the whole span's
// r-bar and the running r-bar. Series of random values (what matters is
// how many pairs share how many years, not the values).
#include <benchmark/benchmark.h>

#include <random>

#include "selection/statistics.hpp"

namespace {

using namespace velmar;

// n series over 4096 years; shape 1: each nearly the whole span, 0: from
// 60 years on, 2: 60 to 700 years (as bench/make_capacity.py writes them).
selection::Collection collection(int n, int shape) {
  std::mt19937 rng(533);
  std::uniform_int_distribution<int> length(shape == 1 ? 3900 : 60, shape == 2 ? 700 : 4096);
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

void BM_SeriesFigures(benchmark::State& state) {
  const selection::Collection c = collection(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(selection::series_figures(c));
}

void BM_WholeSpanRbar(benchmark::State& state) {
  const selection::Collection c = collection(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(selection::mean_pair_correlation(c, -2000, 2095));
}

void BM_RunningRbar(benchmark::State& state) {
  const selection::Collection c = collection(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(selection::running_rbar(c, -2000, 2095));
}

// The whole span's r-bar and the running r-bar in one pass, as a run
// takes them.
void BM_RbarFigures(benchmark::State& state) {
  const selection::Collection c = collection(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(selection::rbar_figures(c, -2000, 2095));
}

BENCHMARK(BM_SeriesFigures)->Args({100, 0})->Args({600, 0})->Args({600, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSpanRbar)->Args({100, 0})->Args({600, 0})->Args({600, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningRbar)->Args({100, 0})->Args({600, 0})->Args({600, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RbarFigures)
    ->Args({600, 0})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Args({5000, 2})
    ->Args({5000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
