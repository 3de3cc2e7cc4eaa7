// The XML reader through 600 series of 1000 rings made in memory, beside the
// measurement reader on the same series: each pass of the XML reader parses
// the file whole, so its rings per second include the parse.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "datafiles/readers.hpp"
#include "datafiles/xml_reader.hpp"
#include "files/lines.hpp"
#include "format/text.hpp"
#include "terminal/console.hpp"
#include "terminal/console_diagnostics.hpp"

namespace {

using namespace velmar;

// Also the count read_whole expects from each pass, so both texts must hold exactly this many
// series.
constexpr int kSeries = 600;
constexpr int kRings = 1000;

// Computes a ring from its series and position, so both texts carry the same values without
// storing them. Results stay within 20 to 399, clear of the 999 that ends a series in the
// measurement text; ring(2, 30) is 20 + 404 % 380 = 44.
int ring(int s, int i) { return 20 + (s * 37 + i * 11) % 380; }

std::string xml_text() {
  std::string t = "<?xml version=\"1.0\"?>\n<tridas xmlns=\"http://www.tridas.org/1.2.2\">\n";
  for (int s = 0; s < kSeries; ++s) {
    // Each series gets an element, sample and radius of its own, so the parser meets the full
    // nesting 600 times.
    t += "<element><title>T" + std::to_string(s) + "</title><sample><title>C" + std::to_string(s) +
         "</title><radius><measurementSeries><title>S" + std::to_string(s) +
         "</title><interpretation><firstYear>1000</firstYear></interpretation><values><variable "
         "normalTridas=\"ring width\"/><unit normalTridas=\"1/100th millimetres\"/>\n";
    for (int i = 0; i < kRings; ++i) t += "<value value=\"" + std::to_string(ring(s, i)) + "\"/>\n";
    t += "</values></measurementSeries></radius></sample></element>\n";
  }
  return t + "</tridas>\n";
}

std::string measurement_text() {
  std::string t;
  for (int s = 0; s < kSeries; ++s) {
    const std::string id = console::fixed("S" + std::to_string(s), 8);
    // The bound is inclusive because the end mark 999 takes the position after the last ring. With
    // 1000 rings, i = 1000 adds a line for year 2000 that holds only the mark; stopping at i <
    // kRings would leave the series without an end.
    for (int i = 0; i <= kRings; i += 10) {
      t += id + console::format_int(1000 + i, 4);
      // The second condition cuts the last line short after the mark.
      for (int k = i; k < i + 10 && k <= kRings; ++k) t += console::format_int(k < kRings ? ring(s, k) : 999, 6);
      t += "\r\n";
    }
  }
  return t;
}

// Both benchmarks share this loop and differ only in the read callable, so their rates compare the
// readers alone. The callable must set a length below 1 once no series is left, or the inner loop
// does not end.
template <class Read>
void read_whole(benchmark::State& state, const std::string& text, Read read) {
  auto file = console::LineFile::from_text(text);
  std::ostringstream out;
  std::istringstream in;
  console::Console con(out, in);
  console::ConsoleDiagnostics diag(con);
  auto values = std::make_unique<datafiles::ValueBuffer>();
  long long rings = 0;
  for (auto _ : state) {
    // Puts the file back at its start; without this the second pass would find no series.
    file->rewind();
    int series = 0;
    for (;;) {
      datafiles::SeriesRecord rec;
      read(diag, *file, rec, *values);
      if (rec.length < 1) break;
      ++series;
      rings += rec.length;
    }
    if (series != kSeries) state.SkipWithError("expected 600 series");
    benchmark::DoNotOptimize(values.get());
  }
  state.SetItemsProcessed(rings);
}

void BM_XML(benchmark::State& s) {
  // Checked before the text is made, so a build without the layout reports the reason instead of a
  // wrong series count.
  if (!datafiles::xml_layout_built_in()) {
    s.SkipWithError("built without the XML layout");
    return;
  }
  // The text is built while the arguments are evaluated, before the timed loop begins.
  read_whole(s, xml_text(), [](auto& diag, auto& file, auto& rec, auto& values) {
    datafiles::read_xml(diag, file, rec, values, false);
  });
}

void BM_TRRW_MR_same_series(benchmark::State& s) {
  read_whole(s, measurement_text(), [](auto& diag, auto& file, auto& rec, auto& values) {
    datafiles::TRRW(diag, file, rec, values, datafiles::DecadeLayout::Measurement);
  });
}

BENCHMARK(BM_XML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TRRW_MR_same_series)->Unit(benchmark::kMillisecond);

}  // namespace
