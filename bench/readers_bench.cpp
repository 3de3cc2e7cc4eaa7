// Each reader through a whole capacity file, series after series; the
// rings per second should stay level from the capacity file to the long one.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "capacity_files.hpp"
#include "datafiles/readers.hpp"
#include "files/lines.hpp"
#include "terminal/console.hpp"
#include "terminal/console_diagnostics.hpp"

namespace {

using namespace velmar;

// Picks the reader call and, with it, the extension of the capacity file it is run on.
enum class Reader { Datr, TrrwMr, TrrwIr };

void read_whole_file(benchmark::State& state, Reader reader) {
  // Datr goes with cmp, TrrwMr with rwl and the remaining TrrwIr with crn; a new reader needs a
  // branch here as well as a case in the switch.
  const char* ext = reader == Reader::Datr ? "cmp" : reader == Reader::TrrwMr ? "rwl" : "crn";
  // The first call of capacity_file in the process may run the generator script, which is why the
  // file is opened ahead of the timed loop.
  auto file = console::LineFile::open_existing(bench::capacity_file(static_cast<int>(state.range(0)), ext));
  if (!file) {
    state.SkipWithError("capacity file missing");
    return;
  }
  std::ostringstream out;
  std::istringstream in;
  console::Console con(out, in);
  console::ConsoleDiagnostics diag(con);
  auto values = std::make_unique<datafiles::ValueBuffer>();
  long long rings = 0;
  for (auto _ : state) {
    // The pass before this one read through to the end, so each pass has to start again from the
    // top.
    file->rewind();
    int series = 0;
    for (;;) {
      // A fresh record for each call keeps the length of the previous series from being taken for
      // a new one.
      datafiles::SeriesRecord rec;
      switch (reader) {
        case Reader::Datr: datafiles::DATR(diag, *file, rec, *values); break;
        case Reader::TrrwMr: datafiles::TRRW(diag, *file, rec, *values, datafiles::DecadeLayout::Measurement); break;
        case Reader::TrrwIr: datafiles::TRRW(diag, *file, rec, *values, datafiles::DecadeLayout::Index); break;
      }
      // A length below 1 means no further series, and is the only way out of this loop.
      if (rec.length < 1) break;
      ++series;
      rings += rec.length;
    }
    // A pass that stops early would give a rate for only part of the file, so the count is held to
    // the collection's 600.
    if (series != 600) state.SkipWithError("expected 600 series");
    benchmark::DoNotOptimize(values.get());
  }
  // The rings are already summed over all iterations, so they are not multiplied by the iteration
  // count.
  state.SetItemsProcessed(rings);
}

void BM_DATR_compact(benchmark::State& s) { read_whole_file(s, Reader::Datr); }
void BM_TRRW_MR_measurement(benchmark::State& s) { read_whole_file(s, Reader::TrrwMr); }
void BM_TRRW_IR_index(benchmark::State& s) { read_whole_file(s, Reader::TrrwIr); }

// Argument 0: the capacity collection; 1: every series long.
BENCHMARK(BM_DATR_compact)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TRRW_MR_measurement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TRRW_IR_index)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
