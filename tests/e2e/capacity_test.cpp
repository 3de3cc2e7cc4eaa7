// Whole runs at the program's capacities: 600 series, 4096 years of time
// span, 4096 values in a series, 600 rows of a report. Inputs come from
// bench/make_capacity.py, in each of the three layouts the program reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

struct Layout {
  const char* ext;
  const char* format_reply;  // at the format question or menu
};

// The index files carry their markers only at series ends, beyond the
// lines the layout guess looks at: the menu is answered with I.
const Layout kLayouts[] = {{"rwl", ""}, {"crn", "I"}, {"cmp", ""}};

class Capacity : public ::testing::TestWithParam<Layout> {
 protected:
  // Each collection is written on first use (ctest runs every test in a
  // process of its own) and kept for the rest of the suite.
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static const fs::path& collection(const std::string& name) {
    static const std::map<std::string, std::string> options = {
        {"s600", "--series 600"},
        {"s601", "--series 601"},
        {"span4097", "--series 30 --years 4097 --max-length 3000"},
        {"len4096", "--series 2 --years 4096"},
        {"len4097", "--series 2 --years 4097"},
        {"s5000", "--series 5000"},
        {"y8000", "--series 30 --years 8000"},
    };
    if (!data_) data_ = new Folder;
    if (!fs::exists(data_->path() / (name + ".rpt"))) {
      const std::string cmd = "python3 '" + (fs::path(VELMAR_SOURCE_DIR) / "bench/make_capacity.py").string() + "' " +
                              options.at(name) + " --name " + name + " '" + data_->path().string() + "' >/dev/null";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    return data_->path();
  }

  // A whole run on data file <name>.<ext> with every default, the report
  // <name>.rpt when asked for.
  Outcome run(Folder& f, const std::string& name, bool report = false) const {
    const Layout& l = GetParam();
    const std::string data = name + "." + l.ext;
    const fs::path& from = collection(name);
    f.copy_in(from / data);
    std::string rpt;
    if (report) {
      rpt = name + ".rpt";
      f.copy_in(from / rpt);
    }
    return f.run("\n" + data + "\n" + l.format_reply + "\n" + rpt + "\nsel.cmp\n\n\n\n");
  }

  // velmar select on data file <name>.<ext> with every default.
  Outcome select(Folder& f, const std::string& name, const std::string& options = "") const {
    const Layout& l = GetParam();
    const std::string data = name + "." + l.ext;
    f.copy_in(collection(name) / data);
    const std::string layout = l.format_reply[0] == 'I' ? " --layout index" : "";
    return f.run("", "select " + data + " -o sel.cmp --quiet" + layout + options);
  }

  static Folder* data_;
};

Folder* Capacity::data_ = nullptr;

constexpr const char* kOnly600 = ">> Only the first 600 series of the data file are used\r\n";

// Stopped before the selection: no parameters menu, nothing in the new file.
void expect_stopped_before_selection(const Outcome& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.find("Option or <CR> to proceed"), std::string::npos) << r.screen;
  if (r.exists("sel.cmp")) {
    EXPECT_EQ(r.file("sel.cmp"), "");
  }
}

TEST_P(Capacity, SixHundredSeriesAreAllReadWithoutAWord) {
  Folder f;
  Outcome r = run(f, "s600");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("\r  600 series in file\r\n"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("Time span -2000 to  2095  4096 years, 600 series,"), std::string::npos);
  EXPECT_EQ(r.screen.find(kOnly600), std::string::npos);
  EXPECT_EQ(r.file("sel.LOG").find(kOnly600), std::string::npos);
  EXPECT_NE(r.screen.find("See LOG file for info on run"), std::string::npos);
}

TEST_P(Capacity, TheSixHundredFirstSeriesIsLeftOutAloud) {
  Folder f;
  Outcome r = run(f, "s601");
  EXPECT_EQ(r.status, 0);
  // The screen record carries a blank for carriage control; the log does not.
  EXPECT_NE(r.screen.find(std::string("\r  600 series in file\r\n") + kOnly600), std::string::npos) << r.screen;
  EXPECT_NE(r.file("sel.LOG").find(std::string("\r\n") + kOnly600 + ">> velmar select takes the file whole\r\n"),
            std::string::npos);
  EXPECT_EQ(r.file("sel.LOG").find(std::string(" ") + kOnly600), std::string::npos);
  EXPECT_NE(r.screen.find("4096 years, 600 series,"), std::string::npos);
}

TEST_P(Capacity, ASpanOf4097YearsStopsBeforeTheSelection) {
  Folder f;
  Outcome r = run(f, "span4097");
  expect_stopped_before_selection(r);
  const std::size_t at = r.screen.find("4097 years");
  ASSERT_NE(at, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("4096", at), std::string::npos) << "the message names the capacity";
  EXPECT_NE(r.screen.find("; velmar select takes the file whole", at), std::string::npos) << r.screen;
}

TEST_P(Capacity, ASeriesOf4096ValuesReads) {
  Folder f;
  Outcome r = run(f, "len4096");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("Time span -2000 to  2095  4096 years,   2 series,"), std::string::npos) << r.screen;
}

TEST_P(Capacity, ASeriesOf4097ValuesStopsNamingTheSeries) {
  Folder f;
  Outcome r = run(f, "len4097");
  expect_stopped_before_selection(r);
  const std::size_t at = r.screen.find("C0001");
  ASSERT_NE(at, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("4096", at), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("Time span"), std::string::npos);
}

// The lines of text that begin with start, in order.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST_P(Capacity, SelectTakesFiveThousandSeriesWholeWideningTheirSequenceNumbers) {
  Folder f;
  Outcome r = select(f, "s5000");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = r.file("sel.LOG");
  EXPECT_EQ(log.find(">> Only the first"), std::string::npos);
  // The series count gets a blank before it; rings that fit keep their field.
  EXPECT_NE(log.find("\r\nTime span -2000 to  2095  4096 years, 5000 series,1927646 rings\r\n"), std::string::npos)
      << log.substr(0, 1000);
  // Sequence numbers past 999 take five columns in the rankings...
  const std::size_t ranked = log.find("Sequence number and LENGTH, ranked\r\n");
  ASSERT_NE(ranked, std::string::npos);
  EXPECT_EQ(log.substr(ranked + 36, 12), "    1 4096 1") << log.substr(ranked, 200);
  EXPECT_NE(log.find("Sequence number and SCORE, ranked (low score is better)\r\n    1     0."), std::string::npos);
  // ...and in the status of every series, each once, in order.
  const std::vector<std::string> status = lines_starting(log, "    1  C0001");
  EXPECT_EQ(status.size(), 1u);
  int n = 0;
  for (int i = 1; i <= 5000; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "%5d  C%04d ", i, i);
    n += lines_starting(log, head).size() == 1;
  }
  EXPECT_EQ(n, 5000);
  EXPECT_NE(log.find("\r\nNew file of selected series: sel.cmp"), std::string::npos);
}

// The figures by trees and the SSS target take the span whole too: the
// search runs the selection on tables of the run's own size.
TEST_P(Capacity, TreeFiguresAndAnSssTargetTakeEightThousandYears) {
  Folder f;
  Outcome r = select(f, "y8000", " --target-sss 0.5 --ids auto --depth-unit trees");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = r.file("sel.LOG");
  EXPECT_NE(log.find("\r\nSSS wanted                           0.500\r\n"), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("\r\nTotal time span is   8000 years\r\n"), std::string::npos);
}

TEST_P(Capacity, SelectTakesEightThousandYearsWhole) {
  Folder f;
  Outcome r = select(f, "y8000", " --target 2");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = r.file("sel.LOG");
  EXPECT_NE(log.find("\r\nTime span -2000 to  5999  8000 years,  30 series,"), std::string::npos)
      << log.substr(0, 1000);
  // Series 1 covers the whole span: 8000 values read, ranked and copied.
  EXPECT_NE(log.find("Sequence number and LENGTH, ranked\r\n   1 8000"), std::string::npos);
  EXPECT_NE(log.find("\r\n   1  C0001    -2000  5999  8000    N    INCLUDED\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nTotal time span is   8000 years\r\n"), std::string::npos);
  EXPECT_NE(r.file("sel.cmp").find("    8000=N   -2000=I C0001"), std::string::npos);
  // The other layouts of the new file take the long series too.
  Folder m;
  Outcome rm = select(m, "y8000", " --target 2 --output-layout measurement");
  ASSERT_EQ(rm.status, 0) << rm.screen;
  EXPECT_EQ(rm.file("sel.cmp").substr(0, 13), "C0001  -2000 ");
  EXPECT_NE(rm.file("sel.cmp").find("\r\nC0001   5990 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EachLayout, Capacity, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.ext); });

// Report rows: the measurement file is enough, the series table comes from
// the report.
class ReportCapacity : public Capacity {};

TEST_P(ReportCapacity, RowSixHundredIsTakenAndSixHundredOneSkippedAloud) {
  Folder f;
  Outcome r = run(f, "s601", true);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("4096 years, 600 series,"), std::string::npos) << r.screen;
  const std::size_t warning = r.screen.find("\r\n>> MERIDAX series  601 ");
  EXPECT_NE(warning, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\r\n>> velmar select takes the file whole\r\n", warning), std::string::npos) << r.screen;
}

TEST_P(ReportCapacity, SelectTakesEveryRowOfTheReport) {
  Folder f;
  f.copy_in(collection("s601") / "s601.rpt");
  Outcome r = select(f, "s601", " --report s601.rpt");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = r.file("sel.LOG");
  EXPECT_NE(log.find(" years, 601 series,"), std::string::npos) << log.substr(0, 1200);
  EXPECT_NE(log.find("\r\n 601  C0601 "), std::string::npos);
}

TEST_P(ReportCapacity, SixHundredRowsRunToTheEnd) {
  Folder f;
  Outcome r = run(f, "s600", true);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("4096 years, 600 series,"), std::string::npos) << r.screen;
  // The total line after row 600 closes the table without a warning.
  EXPECT_EQ(r.screen.find(">> MERIDAX"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("See LOG file for info on run"), std::string::npos);
}

TEST_P(ReportCapacity, ASpanOf4097YearsInTheReportStopsBeforeTheSelection) {
  Folder f;
  Outcome r = run(f, "span4097", true);
  expect_stopped_before_selection(r);
  EXPECT_NE(r.screen.find("4097 years"), std::string::npos) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Measurement, ReportCapacity, ::testing::Values(Layout{"rwl", ""}),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.ext); });

}  // namespace
}  // namespace velmar::e2e
