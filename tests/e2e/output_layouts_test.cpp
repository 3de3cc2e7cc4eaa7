// --output-layout: the new file in the measurement layout holds the data
// file's own lines of each selected series, at the precision they were read;
// the CSV table holds the compact new file's values; the log is the compact
// run's. A series the layout cannot hold leaves no new file.
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "datafiles/column_reader.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/writer.hpp"
#include "format/text.hpp"
#include "run_support.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::e2e {
namespace {

// Splits at LF and drops one CR from the end of each line, so CRLF and LF files give the same
// lines; a caller that compares bytes must add the line end back. Empty text gives no lines, and a
// last line without a line end is still returned.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// The search resumes behind the text just put in, so a replacement that itself contains the
// searched text is not replaced again. The searched text must not be empty: it would match at
// every position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Lets the tests call the program's reader without screen output. A fatal message becomes an
// exception, since fatal must not return, and so fails the one test instead of ending the test
// program.
struct Quiet final : console::Diagnostics {
  void line(std::string_view) override {}
  [[noreturn]] void fatal(std::string_view m) override { throw std::runtime_error(std::string(m)); }
};

// The form both read-back functions return, so that series from the compact file and from the
// table can be compared field by field.
struct Values {
  std::string id;
  int first;
  std::vector<float> v;
};

// Reads record after record until one comes back with a length below 1. A file that cannot be
// opened gives an empty list, so a caller has to check for that before comparing.
std::vector<Values> compact_values(const fs::path& path) {
  auto f = console::LineFile::open_existing(path.string());
  std::vector<Values> all;
  if (!f) return all;
  Quiet q;
  datafiles::ValueBuffer buf;
  for (;;) {
    datafiles::SeriesRecord rec;
    datafiles::DATR(q, *f, rec, buf);
    if (rec.length < 1) break;
    Values s{console::trimmed(rec.id), rec.first_year, {}};
    // The buffer counts from 1: a record of length 3 has its values at 1, 2 and 3.
    for (int i = 1; i <= rec.length; ++i) s.v.push_back(buf[i]);
    all.push_back(std::move(s));
  }
  return all;
}

// The table read back by the program's own column reader.
std::vector<Values> csv_values(const fs::path& path) {
  auto f = console::LineFile::open_existing(path.string());
  std::vector<Values> all;
  if (!f) return all;
  for (const datafiles::WholeSeries& s : datafiles::parse_column_table(*f).series)
    all.push_back({s.name, s.first_year, s.values});
  return all;
}

class OutputLayouts : public ::testing::TestWithParam<const char*> {};

// Makes the same selection three times, each in its own folder, and takes the compact run as the
// reference for the other two. The option is given once with a blank and once with an equals sign,
// so both spellings are covered.
TEST_P(OutputLayouts, MeasurementLinesAndCsvValuesAgreeWithTheCompactRun) {
  const std::string data = GetParam();
  // New files of one length, so that the logs are the same but the name.
  Folder compact, measured, table;
  const std::pair<const Folder*, const char*> runs[] = {
      {&compact, "s.cmp"}, {&measured, "s.rwl --output-layout measurement"}, {&table, "s.csv --output-layout=csv"}};
  for (const auto& [f, run] : runs) {
    f->copy_in(test_data(data));
    const Split s = run_split(*f, "select " + data + " --target 10 --quiet -o " + run);
    ASSERT_EQ(s.status, 0) << run << "\n" << s.err;
  }
  const std::string compact_log = read_file(compact.path() / "s.LOG");
  EXPECT_TRUE(replaced(read_file(measured.path() / "s.LOG"), "s.rwl", "s.cmp") == compact_log);
  EXPECT_TRUE(replaced(read_file(table.path() / "s.LOG"), "s.csv", "s.cmp") == compact_log);

  // The data file's lines of each series written, in its order.
  const std::vector<Values> selected = compact_values(compact.path() / "s.cmp");
  ASSERT_FALSE(selected.empty());
  // The expected file is built from the input's text, not from parsed values, so a change in
  // spacing or precision shows up. A line belongs to a series when its first eight columns,
  // trimmed, equal the name.
  std::string own;
  for (const Values& s : selected)
    for (const std::string& line : lines_of(read_file(compact.path() / data)))
      if (console::trimmed(line.substr(0, 8)) == s.id) own += line + "\r\n";
  EXPECT_TRUE(read_file(measured.path() / "s.rwl") == own);

  const std::vector<Values> cells = csv_values(table.path() / "s.csv");
  // Has to stop the test on a difference, because the loop below indexes both lists with the same
  // k.
  ASSERT_EQ(cells.size(), selected.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    EXPECT_EQ(cells[k].id, selected[k].id);
    EXPECT_EQ(cells[k].first, selected[k].first) << selected[k].id;
    // Exact float comparison with no tolerance: the table must give back the very values the
    // compact file gives.
    EXPECT_EQ(cells[k].v, selected[k].v) << selected[k].id;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputLayouts,
                         ::testing::Values("ca533.rwl", "ca533_thou.rwl", "co021.rwl", "co021_thou.rwl"),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so the
                           // point must go: ca533_thou.rwl becomes ca533XthouXrwl.
                           std::string n = p.param;
                           for (char& ch : n)
                             if (ch == '.' || ch == '_') ch = 'X';
                           return n;
                         });

// Values finer than thousandths: the measurement layout refuses the series.
TEST(OutputLayoutRefusal, LeavesNoNewFileAndSaysWhichSeries) {
  Folder f;
  {
    // The inner block closes the file before the program opens it.
    auto file = console::LineFile::create_new((f.path() / "fine.cmp").string());
    ASSERT_TRUE(file);
    std::istringstream rows(read_file(test_data("ca533.values.csv")));
    for (std::string row; std::getline(rows, row);) {
      std::istringstream r(row);
      std::string id, first, last, values;
      std::getline(r, id, ',');
      std::getline(r, first, ',');
      // The last year is read only to step over it; the length comes from counting the values.
      std::getline(r, last, ',');
      std::getline(r, values);
      datafiles::ValueBuffer buf;
      int n = 0;
      std::istringstream v(values);
      // Fills from index 1, so n ends as the number of values. The added ten-thousandth takes each
      // value past three decimals: 0.71 becomes about 0.7101.
      for (float x; v >> x;) buf[++n] = x + 0.0001f;
      ASSERT_TRUE(datafiles::WRTCMP(id, n, buf, std::stoi(first), *file));
    }
    ASSERT_TRUE(file->flush());
  }
  const Split s = run_split(f, "select fine.cmp -o s.rwl --output-layout measurement --target 10");
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_NE(s.err.find("its values are finer than thousandths of a millimetre"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("no new file was created"), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(f.path() / "s.rwl"));
  // The log stays although the new file does not, and its last line gives the reason.
  EXPECT_NE(last_line(read_file(f.path() / "s.LOG")).find(">> Run ended: Series "), std::string::npos);
}

// The second input is named so that its output would be summary.csv, the name the batch uses for
// its own table. That input alone fails, with the reason in the summary, and the first is still
// written.
TEST(OutputLayoutBatch, NamesTheNewFileAfterItsLayout) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533.rwl"), "summary.rwl");
  const Split s = run_split(f, "batch ca533.rwl summary.rwl --out-dir out --target 10 --output-layout csv");
  EXPECT_EQ(s.status, 1) << s.out << s.err;  // one input failed
  EXPECT_TRUE(fs::exists(f.path() / "out/ca533.csv"));
  EXPECT_FALSE(fs::exists(f.path() / "out/ca533.cmp"));
  EXPECT_NE(read_file(f.path() / "out/summary.csv").find("the output name summary.csv is the batch's summary"),
            std::string::npos);
  // In the measurement layout the new file has the same name as its input; the separate output
  // folder keeps the two apart.
  const Split m = run_split(f, "batch ca533.rwl --out-dir out2 --target 10 --output-layout measurement");
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_TRUE(fs::exists(f.path() / "out2/ca533.rwl"));
}

// Covers a layout that can be read but not written, a missing value, and a wrong name given to
// batch. Status 2 marks a usage error, as against 1 for a run that failed.
TEST(OutputLayoutOption, OtherNamesAreAUsageError) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  for (const char* args : {"select ca533.rwl -o s.x --output-layout xml", "select ca533.rwl -o s.x --output-layout",
                           "batch ca533.rwl --out-dir d --output-layout index"}) {
    const Split s = run_split(f, args);
    EXPECT_EQ(s.status, 2) << args;
    EXPECT_NE(s.err.find("--output-layout"), std::string::npos) << args << "\n" << s.err;
    EXPECT_FALSE(fs::exists(f.path() / "s.x"));
  }
}

}  // namespace
}  // namespace velmar::e2e
