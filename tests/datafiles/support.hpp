// Shared helpers of the data-file tests: consoles on string streams, text
// fixtures and reading a whole file series by series.
#pragma once
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "files/stop.hpp"
#include "terminal/console.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles::testing {

struct Series {
  std::string id;
  int first = 0;
  std::vector<float> values;
};

// A console whose screen and keyboard are strings.
struct TestConsole {
  explicit TestConsole(const std::string& replies = "") : in(replies), con(out, in) {}
  std::ostringstream out;
  std::istringstream in;
  console::Console con;
};

// What the readers say, kept as text: each screen line after a line end
// (none before the first), as the screen shows them; the fatal form adds
// its message and stops.
struct TestDiagnostics final : console::Diagnostics {
  void line(std::string_view text) override { add(text); }
  [[noreturn]] void fatal(std::string_view message) override {
    add(message);
    throw console::Stop{std::string(message)};
  }
  std::string out;

 private:
  void add(std::string_view text) {
    if (!out.empty()) out += '\n';
    out += text;
  }
};

// Lines of a data file, each ended by CR LF.
inline std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const auto& l : all) text += l + "\r\n";
  return text;
}

inline std::unique_ptr<console::LineFile> text_file(std::string_view text) {
  return console::LineFile::from_text(text);
}

inline std::unique_ptr<console::LineFile> data_file(const std::string& name) {
  return console::LineFile::open_existing(std::string(VELMAR_TEST_DATA) + "/" + name);
}

// A file of the project's archive fixtures (tests/data/itrdb).
inline std::string archive_path(const std::string& name) {
  return std::string(VELMAR_SOURCE_DIR) + "/tests/data/itrdb/" + name;
}
inline std::unique_ptr<console::LineFile> archive_file(const std::string& name) {
  return console::LineFile::open_existing(archive_path(name));
}

using Reader = std::function<void(console::Diagnostics&, console::LineSource&, SeriesRecord&, ValueBuffer&)>;

// Reads series until a length below 1; bounded so that a reader that never
// ends fails the test instead of hanging it.
inline std::vector<Series> read_all(console::Diagnostics& diag, console::LineSource& file, const Reader& reader,
                                    int limit = 10000) {
  std::vector<Series> all;
  ValueBuffer values;
  for (int i = 0; i < limit; ++i) {
    SeriesRecord rec;
    reader(diag, file, rec, values);
    if (rec.length < 1) break;
    Series s{rec.id, rec.first_year, {}};
    for (int k = 1; k <= rec.length; ++k) s.values.push_back(values[k]);
    all.push_back(std::move(s));
  }
  return all;
}

// NAME.values.csv: identifier, first year, last year, values in mm.
inline std::vector<Series> expected_values(const std::string& name) {
  std::ifstream in(std::string(VELMAR_TEST_DATA) + "/" + name);
  std::vector<Series> all;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream row(line);
    std::string id, first, last, values;
    std::getline(row, id, ',');
    std::getline(row, first, ',');
    std::getline(row, last, ',');
    std::getline(row, values);
    Series s{id, std::stoi(first), {}};
    std::istringstream v(values);
    for (float x; v >> x;) s.values.push_back(x);
    all.push_back(std::move(s));
  }
  return all;
}

// The records a writer puts, line by line.
struct Capture : console::RecordSink {
  std::vector<std::string> lines;
  void put(const console::Records& r) override { lines.insert(lines.end(), r.lines.begin(), r.lines.end()); }
};

// Values 1..n of a buffer.
inline ValueBuffer buffer(const std::vector<float>& v) {
  ValueBuffer b;
  for (std::size_t i = 0; i < v.size(); ++i) b[static_cast<int>(i) + 1] = v[i];
  return b;
}

}  // namespace velmar::datafiles::testing
