// The line reader on the line ends real files use: its cost must stay
// linear in the bytes whatever the line ends, runs of lone CRs included.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "files/lines.hpp"

namespace {

using velmar::console::LineFile;

void read_all(benchmark::State& state, const std::string& text) {
  auto file = LineFile::from_text(text);
  long lines = 0;
  for (auto _ : state) {
    file->rewind();
    std::string line;
    lines = 0;
    while (file->read_line(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
}

void LoneCrs(benchmark::State& state) { read_all(state, std::string(static_cast<std::size_t>(state.range(0)), '\r')); }

void CrCrLfLines(benchmark::State& state) {
  std::string text;
  for (long i = 0; i < state.range(0); ++i) text += "\r\r\n";
  read_all(state, text);
}

// Text lines as a measurement file holds them, with CR CR LF ends.
void CrCrLfTextLines(benchmark::State& state) {
  std::string text;
  for (long i = 0; i < state.range(0); ++i)
    text += "C0001   1000   123   456   789  1011  1213  1415  1617  1819  2021\r\r\n";
  read_all(state, text);
}

void LfLines(benchmark::State& state) { read_all(state, std::string(static_cast<std::size_t>(state.range(0)), '\n')); }

}  // namespace

BENCHMARK(LoneCrs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CrCrLfLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CrCrLfTextLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LfLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
