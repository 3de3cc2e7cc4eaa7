/*
 * Runs the selection from data file to new file and checks what each part leaves behind. The
 * fixture keeps the table of example series in rows_, the data file as text in memory and the new
 * file on disk; SELDEP or copy_pass gets them through files(), and the tests compare the log's
 * tail, the screen, the outcome and the series read back. A data file must be set before run(),
 * and new_file() comes last because it gives up the output unit. Further tests make the data file
 * disagree with the table, or hold values too large for the layout, and expect a stop that leaves
 * no new file.
 */
#include "selection/copy_pass.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "datafiles/dispatch.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "selection/scan.hpp"
#include "selection/seldep.hpp"
#include "selection/units.hpp"
#include "selection_fixture.hpp"
#include "terminal/console_diagnostics.hpp"

namespace velmar::selection {
namespace {

using testing::LogLines;

constexpr YearSpan kSpan{1600, 1709};  // the example's years

// Collects records as the lines of a disk file.
class TextSink final : public console::RecordSink {
 public:
  // The lines come without ends, so each gets the CR LF of a disk file.
  void put(const console::Records& records) override {
    for (const std::string& l : records.lines) text += l + "\r\n";
  }
  std::string text;
};

class SelectAndCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-selection-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    new_path_ = dir_ / "NEW.CMP";
    // The pass writes into this unit, so the file must be open before run() is called. Tests that
    // expect no new file therefore check that it was removed.
    con_.unit(kNewUnit).file = console::LineFile::create_new(new_path_.string());
    ASSERT_TRUE(con_.unit(kNewUnit).file);
    // The table is the same for each test using data_file(), whatever series that writes; the
    // discrepancy tests rely on the two differing.
    testing::fill(rows_, testing::example_rows());
  }
  void TearDown() override {
    // Lets go of the units and their open files before the folder is removed.
    con_.units.clear();
    std::filesystem::remove_all(dir_);
  }

  // The data file in the compact layout, one series per row given; edit
  // may change the text before it is read.
  void data_file(const std::vector<SeriesRow>& series, const std::function<void(std::string&)>& edit = {}) {
    TextSink sink;
    for (const SeriesRow& r : series) {
      datafiles::ValueBuffer v;
      // Values go from 1.01 up to 1.49, then 1.00, and repeat every 50 years. The buffer counts
      // from 1.
      for (int k = 1; k <= r.length; ++k) v[k] = 1.0f + 0.01f * static_cast<float>(k % 50);
      ASSERT_TRUE(datafiles::WRTCMP(r.id, r.length, v, r.first, sink));
    }
    if (edit) edit(sink.text);
    console::Unit& u = con_.unit(kDataUnit);
    u.file = console::LineFile::from_text(sink.text);
    // Must name the layout that WRTCMP has just written, since the reader goes by this code.
    u.format_code = datafiles::code::Compact;
  }

  // The files of the pass: the data file, read as a run reads it.
  CopyFiles files() { return CopyFiles{con_.file(kDataUnit), read_, con_.unit(kNewUnit), con_.screen}; }

  // SELDEP over the example's span; the stop message, or empty on return.
  std::string run(int target, int ns = 5) {
    // outcome_ is assigned only when SELDEP returns; after a stop it still holds what it held
    // before.
    try {
      // 999 years is longer than any example series, the longest having 110, so nothing is taken
      // for length here.
      outcome_ =
          SELDEP(files(), log_, kSpan, ns, Parameters{.target = target, .include_length = 999}, years_, rows_, values_);
    } catch (const console::Stop& s) {
      return s.message;
    }
    return "";
  }

  // The series of the new file as DATR reads them back.
  std::vector<datafiles::SeriesRecord> new_file() {
    // Gives up the output file before the same path is opened for reading, so nothing can be
    // written to the unit afterwards.
    con_.unit(kNewUnit).file.reset();
    auto f = console::LineFile::open_existing(new_path_.string());
    std::vector<datafiles::SeriesRecord> out;
    console::ConsoleDiagnostics diag(con_);
    for (;;) {
      datafiles::SeriesRecord rec;
      datafiles::ValueBuffer v;
      datafiles::DATR(diag, *f, rec, v);
      // A length below 1 means that no series is left.
      if (rec.length < 1) break;
      out.push_back(rec);
    }
    return out;
  }

  std::string screen() const {
    std::string s = out_.str();
    // Without carriage returns the tests can match line starts and ends by \n alone.
    std::erase(s, '\r');
    return s;
  }
  std::vector<std::string> log_tail(std::size_t n) const {
    // n must not exceed the number of lines logged.
    return {log_.lines.end() - static_cast<long>(n), log_.lines.end()};
  }

  std::filesystem::path dir_, new_path_;
  std::ostringstream out_;
  std::istringstream in_;
  // Built from out_ and in_, which must therefore be declared before it.
  console::Console con_{out_, in_};
  LogLines log_;
  SeriesTable rows_;
  YearTable years_;
  datafiles::ValueBuffer values_;
  SelectionOutcome outcome_;
  // Looks the unit up at each call, so it reads whichever data file a test has set last.
  SeriesReader read_ = [this](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& v, datafiles::MendedTally* tally) {
    datafiles::read_unit_series(con_, kDataUnit, rec, v, tally);
  };
};

TEST_F(SelectAndCopy, WritesTheSelectedSeriesAndLogsEveryOne) {
  data_file(testing::example_rows());
  // R2 covers all 110 years, R1 covers 1600 to 1649 and R4 covers 1650 to 1709. Together they give
  // each year exactly two series, so R3 and R5 can go.
  EXPECT_EQ(run(2), "");
  EXPECT_EQ(log_tail(16), (std::vector<std::string>{
                              "",
                              "   2 iterations",
                              "",
                              "     0 series selected for length",
                              "     3 series selected for sample depth",
                              "     3 total series selected",
                              "",
                              "Selection status of each series  Key:  L  Selected for length",
                              "                                       N  Selected for sample depth",
                              "                                       X  Omitted",
                              " Seq  Ident    Start / End Years  Status",
                              "   1  R1        1600  1649    50    N    INCLUDED",
                              "   2  R2        1600  1709   110    N    INCLUDED",
                              "   3  R3        1630  1709    80    X     omitted",
                              "   4  R4        1650  1709    60    N    INCLUDED",
                              "   5  R5        1680  1709    30    X     omitted",
                          }));
  const auto written = new_file();
  ASSERT_EQ(written.size(), 3u);
  // Identifiers come back padded to eight characters.
  EXPECT_EQ(written[0].id, "R1      ");
  EXPECT_EQ(written[1].id, "R2      ");
  EXPECT_EQ(written[2].id, "R4      ");
  EXPECT_EQ(written[2].first_year, 1650);
  EXPECT_EQ(written[2].length, 60);
  // The depth left behind is that of the selected series.
  EXPECT_EQ(years_.depth[1], 2);
  EXPECT_EQ(years_.depth[110], 2);
  // The outcome keeps what the depth column and the local status lose.
  EXPECT_EQ(outcome_.collection[1], 2);   // 1600: R1, R2
  // Position 81 is 1600 + 80.
  EXPECT_EQ(outcome_.collection[81], 4);  // 1680: R2 to R5
  // Five series and the place after them, which keeps its filler.
  EXPECT_EQ(std::string(outcome_.status.data(), 6), "NNXNX_");
  EXPECT_FALSE(outcome_.every_series);
  // The count on the screen counts only the series written.
  EXPECT_NE(screen().find("    3"), std::string::npos);
  EXPECT_EQ(screen().find("    4"), std::string::npos);
}

TEST_F(SelectAndCopy, LogsDepthTablesAndSpansInOrder) {
  data_file(testing::example_rows());
  run(2);
  const std::string log = log_.text();
  const auto original = log.find("\n ORIGINAL Sample Depth\n");
  const auto spans = log.find("\nTime spans at or above target sample depth of   2 series:\n");
  const auto selection = log.find("\n SELECTION Sample Depth\n");
  const auto summary = log.find("   2 iterations\n");
  ASSERT_NE(original, std::string::npos);
  EXPECT_LT(original, spans);
  EXPECT_LT(spans, selection);
  EXPECT_LT(selection, summary);
  EXPECT_NE(log.find("\n 1680      4    4"), std::string::npos);  // the collection's depth
  // In 1680 the selection has R2 and R4, where the collection has four series.
  EXPECT_NE(log.find("\n 1680      2    2"), std::string::npos);  // the selection's
}

TEST_F(SelectAndCopy, AllSelectedLeavesNoNewFile) {
  data_file(testing::example_rows());
  // Five series can never reach a depth of 10, so none can be left out and the copy would equal
  // the data file.
  EXPECT_EQ(run(10), "");
  EXPECT_FALSE(std::filesystem::exists(new_path_));
  EXPECT_TRUE(outcome_.every_series);
  EXPECT_EQ(std::string(outcome_.status.data(), 5), "NNNNN");
  // The heading stands without any rows, as no series is copied.
  EXPECT_EQ(log_tail(3), (std::vector<std::string>{" Seq  Ident    Start / End Years  Status", "",
                                                   "New file would include all series; no new file was created"}));
  EXPECT_NE(screen().find("New file would include all series; no new file was created"), std::string::npos);
}

TEST_F(SelectAndCopy, TargetZeroTakesOnlyTheLongSeries) {
  data_file(testing::example_rows());
  try {
    // Called directly because run() fixes the length limit at 999. At 100 only R2 with 110 years
    // is long enough, R3 having 80, and a target of 0 asks for nothing more.
    outcome_ = SELDEP(files(), log_, kSpan, 5, Parameters{.target = 0, .include_length = 100}, years_, rows_, values_);
  } catch (const console::Stop& s) {
    FAIL() << s.message;
  }
  const auto written = new_file();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].id, "R2      ");
  // The last five lines are the rows of the five series, so index 1 is R2.
  EXPECT_EQ(log_tail(5)[1], "   2  R2        1600  1709   110    L    INCLUDED");
}

// Straight to the selected series, each read as the scan read it: a series
// without an end marker takes the scale of the marker before it, which the
// pass does not read again.
TEST_F(SelectAndCopy, GoesStraightToTheSelectedSeriesAndReadsThemAsTheScanDid) {
  // Builds one line of the measurement layout: identifier in 8 columns, year in 4, then 6 for each
  // value.
  auto line = [](const std::string& id, int year, const std::vector<int>& fields) {
    std::string l = console::fixed(id, 8) + console::format_int(year, 4);
    for (int f : fields) l += console::format_int(f, 6);
    return l + "\r\n";
  };
  console::Unit& u = con_.unit(kDataUnit);
  // A ends with the marker -9999, B only where the identifier changes, and C with the file. B is
  // thus the series that has to take its scale from A.
  u.file = console::LineFile::from_text(line("A", 1600, {1000, -9999}) + line("B", 1608, {2000, 2000}) +
                                        line("C", 1609, {3000}));
  u.format_code = datafiles::code::Measurement;
  // The scan comes first: it fills rows_, and the pass depends on what the scan found.
  ASSERT_EQ(SPNSCN(con_.screen, *u.file, read_, rows_, values_, nullptr).series, 3);
  SelectionStatus status('_');
  // A is left out, so the pass has no reason of its own to read the marker that B's scale comes
  // from.
  status[1] = 'X';
  status[2] = 'N';
  status[3] = 'X';
  copy_pass(files(), log_, 3, rows_, status, values_);
  EXPECT_EQ(log_tail(3), (std::vector<std::string>{"   1  A         1600  1600     1    X     omitted",
                                                   "   2  B         1608  1609     2    N    INCLUDED",
                                                   "   3  C         1609  1609     1    X     omitted"}));
  con_.unit(kNewUnit).file.reset();
  auto f = console::LineFile::open_existing(new_path_.string());
  console::ConsoleDiagnostics diag(con_);
  datafiles::SeriesRecord rec;
  datafiles::ValueBuffer v;
  datafiles::DATR(diag, *f, rec, v);
  ASSERT_EQ(rec.length, 2);
  // Read in hundredths, the 2000 would give 20 and not 2.
  EXPECT_FLOAT_EQ(v[1], 2.0f) << "in thousandths, as the marker before it says";
  EXPECT_FLOAT_EQ(v[2], 2.0f);
}

// A tail of empty lines after the last series is read by the scan and not
// again by the pass, whether that series ends with a marker (whose look for
// a next line goes to the end) or with the file.
TEST_F(SelectAndCopy, EmptyTailAfterTheLastSeriesIsReadOnce) {
  const std::size_t tail = 1 << 20;  // far beyond the read-ahead
  struct Case {
    const char* last;
    const char* logged;
  };
  // In the first case 999 is the end marker, leaving one value for 1608. In the second both
  // numbers are values, so the series runs to 1609.
  for (const auto& [last, logged] :
       {Case{"C       1608   300   999\r\n", "   3  C         1608  1608     1    N    INCLUDED"},
        Case{"C       1608   300   300\r\n", "   3  C         1608  1609     2    N    INCLUDED"}}) {
    console::Unit& u = con_.unit(kDataUnit);
    std::string text = "A       1600   100   200   999\r\nB       1608   200   200   999\r\n";
    text += last;
    // An empty line takes two bytes, so half as many lines make up the tail.
    for (std::size_t k = 0; k < tail / 2; ++k) text += "\r\n";
    u.file = console::LineFile::from_text(text);
    u.format_code = datafiles::code::Measurement;
    ASSERT_EQ(SPNSCN(con_.screen, *u.file, read_, rows_, values_, nullptr).series, 3) << last;
    // The count goes on through the pass, so the difference taken below is what the pass alone has
    // read.
    const std::uint64_t scanned = u.file->bytes_read();
    EXPECT_GE(scanned, text.size()) << last;
    SelectionStatus status('_');
    status[1] = 'X';
    // Only the last series is copied, the one the empty tail follows.
    status[2] = 'X';
    status[3] = 'N';
    copy_pass(files(), log_, 3, rows_, status, values_);
    EXPECT_EQ(log_tail(1)[0], logged);
    // A quarter of the tail leaves room for read-ahead but not for reading the whole tail a second
    // time.
    EXPECT_LT(u.file->bytes_read() - scanned, tail / 4) << last;
  }
}

TEST_F(SelectAndCopy, MoreSeriesThanTheTableAreIgnored) {
  auto longer = testing::example_rows();
  // run() passes 5 as the number of series, so this sixth one lies beyond the table.
  longer.push_back(testing::row("R6", 1700, 1709));
  data_file(longer);
  EXPECT_EQ(run(2), "");
  EXPECT_EQ(new_file().size(), 3u);
}

// A way to make the data file differ from the table: change edits only the series written to the
// file, and status_lines is the number of series logged before the mismatch is met.
struct Mismatch {
  const char* name;
  std::function<void(std::vector<SeriesRow>&)> change;
  std::string log_line;
  std::size_t status_lines;
};

class Discrepancy : public SelectAndCopy, public ::testing::WithParamInterface<Mismatch> {};

// The data file must hold the table's series in the table's order; at the
// first row it does not match, the new file goes and the run stops.
TEST_P(Discrepancy, DeletesTheNewFileAndStops) {
  const Mismatch& c = GetParam();
  auto series = testing::example_rows();
  c.change(series);
  data_file(series);
  EXPECT_EQ(run(2), ">> Discrepancy found");
  EXPECT_FALSE(std::filesystem::exists(new_path_));
  // The four lines besides the status rows are the heading, an empty line, the discrepancy and the
  // closing message.
  const auto tail = log_tail(c.status_lines + 4);
  EXPECT_EQ(tail[0], " Seq  Ident    Start / End Years  Status");
  EXPECT_EQ(tail[c.status_lines + 1], "");
  EXPECT_EQ(tail[c.status_lines + 2], c.log_line);
  EXPECT_EQ(tail[c.status_lines + 3], "Data file is not the same as the file used in MERIDAX; no new file was created");
  const std::string s = screen();
  // The screen shows the discrepancy without the first character of the log line.
  EXPECT_NE(s.find("\n" + c.log_line.substr(1) +
                   "\nData file is not the same as the file used in MERIDAX.\nNo new file was created"),
            std::string::npos)
      << s;
}

// In each expected line the data file's identifier, first year and length come before the table's.
// When the file ends early its side is blank with zeros, as for R4 in the first case.
INSTANTIATE_TEST_SUITE_P(
    SelectAndCopy, Discrepancy,
    ::testing::Values(Mismatch{"FewerSeries", [](std::vector<SeriesRow>& s) { s.resize(3); },
                               "   4 >> Discrepancy: " + std::string(8, ' ') + "  R4          0 1650    0   60", 3},
                      Mismatch{"OtherFirstYear",
                               [](std::vector<SeriesRow>& s) {
                                 // Both ends move by a year, so the length stays 110 and only the
                                 // first year differs.
                                 s[1].first = 1601;
                                 s[1].last = 1710;
                               },
                               "   2 >> Discrepancy: R2        R2       1601 1600  110  110", 1},
                      Mismatch{"OtherLength", [](std::vector<SeriesRow>& s) { s[0] = testing::row("R1", 1600, 1648); },
                               "   1 >> Discrepancy: R1        R1       1600 1600   49   50", 0},
                      // Omitted series are compared too; the identifier counts to its 8th character.
                      Mismatch{"OmittedWithOtherIdentifier", [](std::vector<SeriesRow>& s) { s[2].id = "R3     x"; },
                               "   3 >> Discrepancy: R3     x  R3       1630 1630   80   80", 2}),
    [](const ::testing::TestParamInfo<Mismatch>& p) { return std::string(p.param.name); });

TEST_F(SelectAndCopy, SeriesTheCompactLayoutCannotHoldStopsWithoutANewFile) {
  // A scale exponent of 30 makes R2's values far too large for any field.
  data_file(testing::example_rows(), [](std::string& text) {
    // The first match is in R2's first line; stepping back to the line break before it gives the
    // point from which the column is counted.
    const auto at = text.find("R2");
    const auto line_start = text.rfind('\n', at) + 1;
    text.replace(line_start + 68, 3, " 30");
  });
  const std::string message = run(2);
  EXPECT_NE(message.find("R2"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(new_path_));
  EXPECT_FALSE(outcome_.every_series);  // a stop of another kind
  // R1 had already been copied and logged when R2 failed, and yet the file must be gone.
  EXPECT_EQ(log_tail(3)[0], "   1  R1        1600  1649    50    N    INCLUDED");
  // The stop message is also the last line of the log.
  EXPECT_EQ(log_tail(1)[0], message);
}

}  // namespace
}  // namespace velmar::selection
