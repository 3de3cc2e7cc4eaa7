// Whole runs on the archive files: the new file holds each selected series
// as the measurement reader reads it, missing rings as 0, and the log says
// once what reading mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "datafiles/readers.hpp"
#include "files/lines.hpp"
#include "files/stop.hpp"
#include "run_support.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::e2e {
namespace {

// Runs the whole program on archive files and compares the new file it writes with the series read
// directly from the archive. Both sides pass through read_series(), with TRRW for the archive and
// DATR for the new file. TRRW also counts what it mended, and that tally is later held against the
// warnings in the program's log. The readers' own messages are dropped here, but a fatal one still
// throws, so a failed read cannot look like a short file.
struct Quiet final : console::Diagnostics {
  void line(std::string_view) override {}
  [[noreturn]] void fatal(std::string_view m) override { throw console::Stop{std::string(m)}; }
};

struct Read {
  datafiles::SeriesRecord rec;
  std::vector<float> values;
};

// Series after series, as far as a scan reads (600).
template <class Reader>
std::vector<Read> read_series(console::LineSource& file, Reader read) {
  std::vector<Read> all;
  // One buffer on the heap serves all reads. Only places 1 to length are copied out, as later
  // places may hold values of an earlier series.
  auto values = std::make_unique<datafiles::ValueBuffer>();
  for (int i = 0; i < 600; ++i) {
    Read r;
    read(file, r.rec, *values);
    if (r.rec.length < 1) break;
    for (int k = 1; k <= r.rec.length; ++k) r.values.push_back((*values)[k]);
    all.push_back(std::move(r));
  }
  return all;
}

fs::path archive(const std::string& name) { return fs::path(VELMAR_SOURCE_DIR) / "tests/data/itrdb" / name; }

class ArchiveRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchiveRun, NewFileHoldsTheSeriesAsRead) {
  const std::string name = GetParam();
  auto data = console::LineFile::open_existing(archive(name).string());
  ASSERT_TRUE(data);
  Quiet quiet;
  datafiles::MendedTally tally;
  const auto read = read_series(*data, [&](auto& file, auto& rec, auto& values) {
    datafiles::TRRW(quiet, file, rec, values, datafiles::DecadeLayout::Measurement, &tally);
  });
  // The search for the shortest series starts from front(), which needs at least one.
  ASSERT_FALSE(read.empty());

  // A target no file reaches takes every series but the shortest ones,
  // which the exclusion leaves out, so that a new file is written.
  int shortest = read.front().rec.length;
  for (const Read& r : read) shortest = std::min(shortest, r.rec.length);
  Folder f;
  f.copy_in(archive(name));
  // The last reply is the exclude length. If the shortest series has 50 years the reply is 51,
  // which leaves out all series of 50 and keeps those from 51 up. An archive file added to the
  // list needs series of differing lengths, or nothing is left to write.
  Outcome o = f.run("\n" + name + "\n\n\nSEL.CMP\nT\n999\n\n\n" + std::to_string(shortest + 1) + "\n");
  ASSERT_EQ(o.status, 0) << o.screen;
  ASSERT_TRUE(o.exists("SEL.CMP")) << o.screen;

  auto written = console::LineFile::open_existing((o.dir / "SEL.CMP").string());
  ASSERT_TRUE(written);
  const auto back =
      read_series(*written, [&](auto& file, auto& rec, auto& values) { datafiles::DATR(quiet, file, rec, values); });
  // Points into the series read above, which must stay unchanged while these are used. File order
  // is kept, so the new file can be compared position by position.
  std::vector<const Read*> kept;
  for (const Read& r : read)
    if (r.rec.length > shortest) kept.push_back(&r);
  ASSERT_EQ(back.size(), kept.size());
  int zeros = 0;
  for (std::size_t i = 0; i < back.size(); ++i) {
    const Read& want = *kept[i];
    SCOPED_TRACE(name + " series " + want.rec.id);
    EXPECT_EQ(back[i].rec.id, want.rec.id);
    EXPECT_EQ(back[i].rec.first_year, want.rec.first_year);
    ASSERT_EQ(back[i].rec.length, want.rec.length);
    // A series is written with one power of ten, so its largest value limits the precision of the
    // small ones too. The tolerance follows that value but never drops below 0.0001: a largest
    // width of 5 allows 0.0005.
    float bound = 1.0f;
    for (float v : want.values) bound = std::max(bound, std::fabs(v));
    for (std::size_t k = 0; k < want.values.size(); ++k) {
      // Missing rings get no tolerance, since a small width in place of 0 would turn them into
      // real rings.
      if (want.values[k] == 0.0f) {
        ++zeros;
        ASSERT_EQ(back[i].values[k], 0.0f) << "year " << want.rec.first_year + static_cast<int>(k);
      } else {
        ASSERT_NEAR(back[i].values[k], want.values[k], bound * 1e-4f) << "value " << k + 1;
      }
    }
  }
  if (tally[datafiles::Mended::MissingRing].count > 0) {
    EXPECT_GT(zeros, 0) << "missing rings reach the new file";
  }

  // The scan's warnings stand in the log once each; the copy pass adds none.
  const std::string log = o.file("SEL.LOG");
  int kinds = 0;
  // Counts kinds, not occurrences: a kind mended fifty times adds 1, as it should have one line in
  // the log.
  for (const auto& k : tally.kinds) kinds += k.count > 0;
  int warned = 0;
  // A message counts when " first at line" comes before the end of its own line, so other lines
  // starting with >> are not taken for mending warnings. A repeat from the copy pass would make
  // the count too high.
  for (std::size_t at = log.find("\n>> "); at != std::string::npos; at = log.find("\n>> ", at + 1))
    if (log.find(" first at line", at) < log.find('\n', at + 1)) ++warned;
  EXPECT_EQ(warned, kinds) << log.substr(0, 1200);
}

INSTANTIATE_TEST_SUITE_P(Itrdb, ArchiveRun,
                         ::testing::Values("alge001.rwl", "ausl020.rwl", "ausl051.rwl", "az621.rwl", "bgd002.rwl",
                                           "brit039.rwl", "cana7rw.rwl", "fran10.rwl", "mar048.rwl", "mong004.rwl",
                                           "mong007e.rwl", "morc014.rwl", "nepa001.rwl", "newz010.rwl", "newz052.rwl",
                                           "roma009.rwl", "russ040i.rwl", "turk033.rwl", "ut567.rwl"),
                         [](const auto& p) {
                           // The extension is cut off because a test name may not contain a point.
                           std::string n = p.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace velmar::e2e
