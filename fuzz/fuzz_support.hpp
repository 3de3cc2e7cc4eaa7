// Shared pieces of the fuzz targets: a console on string streams with an
// empty keyboard, reader diagnostics and a sink that drop what they get.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "files/stop.hpp"
#include "terminal/console.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::fuzz {

struct DropSink final : console::RecordSink {
  void put(const console::Records&) override {}
};

// Drops the readers' screen lines; the fatal form stops as in a run.
struct QuietDiagnostics final : console::Diagnostics {
  void line(std::string_view) override {}
  [[noreturn]] void fatal(std::string_view message) override { throw console::Stop{std::string(message)}; }
};

struct Session {
  std::ostringstream out;
  std::istringstream in;  // empty: every question meets the end of input
  console::Console con{out, in};
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs body; a stop or the end of keyboard input are ordinary outcomes.
template <class F>
void normal_ends(F&& body) {
  try {
    body();
  } catch (const console::Stop&) {
  } catch (const console::EndOfInput&) {
  }
}

// The real program caps a pass at 600 series; keep hangs visible by
// bounding the loop a little above that.
inline constexpr int kMaxCalls = 2000;

// Reads series after series from the input as file text until no series,
// checking that no record ever exceeds the value buffer or its field width.
template <class Reader>
void read_every_series(const std::uint8_t* data, std::size_t size, Reader read) {
  QuietDiagnostics diag;
  auto file = console::LineFile::from_text(as_text(data, size));
  if (!file) return;
  datafiles::ValueBuffer values;
  normal_ends([&] {
    for (int k = 0; k < kMaxCalls; ++k) {
      datafiles::SeriesRecord rec;
      read(diag, *file, rec, values);
      if (rec.length > datafiles::kMaxValues || rec.id.size() != 8) std::abort();
      if (rec.length < 1) break;
    }
  });
}

}  // namespace velmar::fuzz
