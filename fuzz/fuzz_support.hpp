// Shared pieces of the fuzz targets: a console on string streams with an
// empty keyboard, reader diagnostics and a sink that drop what they get.
#pragma once
#include <bit>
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

// Where the replay's digest mode takes what the readers read (null: nowhere).
inline std::string* read_out = nullptr;

// Every series in full, values by their bits, so that a baseline of the
// replayed inputs tells any change of reading apart.
inline void note_series(const datafiles::SeriesRecord& rec, const datafiles::ValueBuffer& values) {
  if (!read_out) return;
  *read_out += rec.id + ' ' + std::to_string(rec.first_year) + ' ' + std::to_string(rec.length);
  for (int i = 1; i <= rec.length; ++i) *read_out += ' ' + std::to_string(std::bit_cast<std::uint32_t>(values[i]));
  *read_out += '\n';
}

// Reads series after series from the input as file text until no series,
// checking that no record ever exceeds the value buffer or its field width.
template <class Reader>
void read_every_series(const std::uint8_t* data, std::size_t size, Reader read) {
  QuietDiagnostics diag;
  auto file = console::LineFile::from_text(as_text(data, size));
  if (!file) return;
  datafiles::ValueBuffer values;
  try {
    for (int k = 0; k < kMaxCalls; ++k) {
      datafiles::SeriesRecord rec;
      read(diag, *file, rec, values);
      if (rec.length > datafiles::kMaxValues || rec.id.size() != 8) std::abort();
      if (rec.length < 1) break;
      note_series(rec, values);
    }
  } catch (const console::Stop& s) {
    if (read_out) *read_out += "stop " + s.message + '\n';
  } catch (const console::EndOfInput&) {
    if (read_out) *read_out += "end of input\n";
  }
}

}  // namespace velmar::fuzz
