// The readers of files read whole against the measurement reader, on the
// largest archive site kept for the tests (fran10: 1,248 series, of which a
// pass reads the program's 600) in its template and its measurement form.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "datafiles/column_reader.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/whole_file_reader.hpp"
#include "files/lines.hpp"
#include "terminal/console.hpp"
#include "terminal/console_diagnostics.hpp"

namespace {

using namespace velmar;

std::string fixture(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/itrdb" / name).string();
}

void read_600(benchmark::State& state, const char* name, bool table) {
  auto file = console::LineFile::open_existing(fixture(name));
  if (!file) {
    state.SkipWithError("fixture missing");
    return;
  }
  std::ostringstream out;
  std::istringstream in;
  console::Console con(out, in);
  console::ConsoleDiagnostics diag(con);
  auto values = std::make_unique<datafiles::ValueBuffer>();
  long long rings = 0;
  for (auto _ : state) {
    file->rewind();
    for (int series = 0; series < 600; ++series) {
      datafiles::SeriesRecord rec;
      datafiles::MendedTally tally;
      if (table)
        datafiles::read_whole_file(diag, *file, rec, *values, &tally, datafiles::parse_template);
      else
        datafiles::TRRW(diag, *file, rec, *values, datafiles::DecadeLayout::Measurement, &tally);
      if (rec.length < 1) break;
      rings += rec.length;
    }
    benchmark::DoNotOptimize(values.get());
  }
  state.SetItemsProcessed(rings);
}

void BM_template_fran10(benchmark::State& s) { read_600(s, "noaa/fran10-rwl-noaa.txt", true); }
void BM_measurement_fran10(benchmark::State& s) { read_600(s, "fran10.rwl", false); }

BENCHMARK(BM_template_fran10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_measurement_fran10)->Unit(benchmark::kMillisecond);

}  // namespace
