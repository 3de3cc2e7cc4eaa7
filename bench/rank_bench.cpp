// RANKSC on 600 series with a report's correlations and sensitivities:
// rankings, the two length questions (answered with Enter), the scores and
// their log sections.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>

#include "format/layout.hpp"
#include "selection/ranking.hpp"
#include "selection/tables.hpp"
#include "terminal/console.hpp"

namespace {

using namespace velmar;

// Takes the log records and keeps only a running count of their lines, so the log sections are
// still composed but nothing is written out.
struct DropSink final : console::RecordSink {
  std::size_t records = 0;
  void put(const console::Records& r) override { records += r.lines.size(); }
};

void BM_RANKSC(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto base = std::make_unique<selection::SeriesTable>();
  // The fixed seed gives every run the same table, so timings can be compared.
  std::mt19937 rng(533);
  std::uniform_int_distribution<int> length(60, 4096);
  std::uniform_real_distribution<float> corr(0.2f, 0.8f), sens(0.1f, 0.6f);
  // Rows count from 1, so the loop runs to n inclusive and leaves row 0 alone.
  for (int i = 1; i <= n; ++i) {
    auto& row = (*base)[i];
    row.length = length(rng);
    row.first = -2000;
    // The last year is inclusive: a length of 60 from -2000 ends in -1941.
    row.last = row.first + row.length - 1;
    row.corr = corr(rng);
    row.sens = sens(rng);
  }
  auto rows = std::make_unique<selection::SeriesTable>();
  auto orders = std::make_unique<selection::OrderTables>();
  for (auto _ : state) {
    // The ranking gets rows and orders it can change, and the two Enters are used up by the
    // questions, so each iteration restores them all with the clock stopped.
    state.PauseTiming();
    *rows = *base;
    orders->reset();
    std::ostringstream out;
    std::istringstream in("\n\n");
    console::Console con(out, in);
    DropSink log;
    selection::Parameters p;
    state.ResumeTiming();
    selection::rank_report_columns(n, *rows, *orders);
    selection::AskedLengths asked(con);
    selection::RANKSC(log, n, *rows, *orders, true, p, asked);
    benchmark::DoNotOptimize(log.records);
  }
  // Items are series, so the rate can be compared across table sizes.
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_RANKSC)->Arg(10)->Arg(100)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
