// The command line's statistics options, run as a user would run them. The
// figures themselves are compared with the model by check_statistics.py.
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// Gives the replies up to the new file's name: an empty line, data, Enter for the layout, report,
// new name. The caller adds the rest: menu replies, the empty line that closes the menu, and the
// two lengths. Three bare line ends therefore accept everything that is left.
std::string through_files(const std::string& data, const std::string& new_name, const std::string& report = "") {
  return "\n" + data + "\n\n" + report + "\n" + new_name + "\n";
}

// Runs each bad command line in a new folder and checks status, message and files.
TEST(StatisticsOptions, UsageErrorsEndWithStatusTwoAndTouchNothing) {
  struct Case {
    const char* args;
    const char* says;
  };
  // Both ends of the range, 0 and 1, are refused. "--target-eps=" has an empty value and is
  // reported as such, while "--target-eps" alone has none and gets another message. The pairs of
  // targets are refused in the dialogue's options, in select and in batch alike, with either way
  // of writing the value.
  const Case cases[] = {
      {"--target-eps 0", "--target-eps: '0' is not a number between 0 and 1"},
      {"--target-eps 1", "'1' is not"},
      {"--target-eps 1.5", "'1.5' is not"},
      {"--target-eps -0.5", "'-0.5' is not"},
      {"--target-eps 0.8x", "'0.8x' is not"},
      {"--target-eps=nan", "'nan' is not"},
      {"--target-eps=", "'' is not"},
      {"--target-eps", "--target-eps: a value is missing"},
      {"--statistics report", "--statistics: 'report' is not computed"},
      {"--statistics", "--statistics: a value is missing"},
      {"--statistics computed --target-eps 2 ca533.rwl", "'2' is not"},
      {"select ca533.rwl -o s.cmp --target-eps 1", "'1' is not"},
      {"select ca533.rwl -o s.cmp --target 5 --target-eps 0.8", "--target and --target-eps: give one of them"},
      {"batch ca533.rwl --out-dir d --target-eps=0.8 --target=4", "give one of them"},
      {"--ids 3,2", "--ids: '3,2' is not auto nor SITE,TREE,CORE"},
      {"--depth-unit cores", "--depth-unit: 'cores' is not one of trees, series"},
      {"--reliable 0", "--reliable: '0' is not a number above 0"},
      {"select ca533.rwl -o s.cmp --target-sss 0.9 --target 4", "--target and --target-sss: give one of them"},
      {"--master scaled", "--master: takes --statistics computed"},
      {"--chronology c.crn", "--chronology: not an option of the dialogue"},
  };
  for (const Case& c : cases) {
    Folder f;
    // The list is taken after a harmless run, so whatever such a run leaves in the folder is not
    // blamed on the refused command.
    const auto before = f.run("", "--version").names();
    Outcome r = f.run("\n", c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // Searching backwards from position 0 can match only at the start, so the message must open
    // the output.
    EXPECT_EQ(r.screen.rfind("velmar: ", 0), 0u) << c.args << ": " << r.screen;
    EXPECT_NE(r.screen.find(c.says), std::string::npos) << c.args << ": " << r.screen;
    // The dialogue's title must not appear: the options are refused before the dialogue begins.
    EXPECT_EQ(r.screen.find("PROGRAM VELMAR"), std::string::npos) << c.args;
    EXPECT_EQ(r.names(), before) << c.args;
  }
}

TEST(StatisticsOptions, AnEpsNoDepthReachesTakesTheDeepestYear) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  // By the usual formula, n*r / (1 + (n-1)*r), with the r-bar of 0.360472 this data gives, 30
  // series reach about 0.944; 0.999 would need well over a thousand. The three Enters then accept
  // the target that was put in.
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp") + "\n\n\n", "--target-eps=0.999");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = r.file("sel.LOG");
  EXPECT_NE(log.find("\r\n>> No sample depth of the collection reaches it; the target is the deepest,  30\r\n"),
            std::string::npos)
      << log;
  // The fallback must also be the target the run used, not just the one the message announces.
  EXPECT_NE(log.find("\r\nTarget sample depth is                  30\r\n"), std::string::npos);
  EXPECT_NE(r.screen.find("\r\n>> EPS 0.999 is reached by no sample depth of the collection; the target is  30"),
            std::string::npos);
  // Without --statistics computed the ranking is by length alone.
  EXPECT_EQ(log.find("CORRELATION, ranked"), std::string::npos);
  // An EPS target alone must not bring computed correlations into the ranking or the log.
  EXPECT_EQ(log.find("computed from the series"), std::string::npos);
}

TEST(StatisticsOptions, TheEpsTargetIsTheMenusFirstValueAndCanBeChanged) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  // The replies choose T and give 15, close the menu, and leave both lengths empty.
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp") + "T\n15\n\n\n\n", "--target-eps 0.85");
  ASSERT_EQ(r.status, 0) << r.screen;
  // 11 is the smallest depth that reaches 0.85: with r-bar 0.360472 the formula gives about 0.849
  // for 10 and 0.861 for 11. The menu shows it before the reply changes it.
  EXPECT_NE(r.screen.find("\r\n  T  Target sample depth               11\r\n"), std::string::npos) << r.screen;
  const std::string log = r.file("sel.LOG");
  // The log keeps the depth worked out from the EPS, 11, apart from the target finally used, 15 in
  // the line checked next.
  EXPECT_NE(log.find("\r\nSmallest sample depth reaching it       11\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nTarget sample depth is                  15\r\n"), std::string::npos);
  // depth.csv has the EPS columns; series.csv's figures stay empty without computed ones.
  EXPECT_EQ(
      r.file("sel.LOG.depth.csv").rfind("year,collection,selection,target,rbar,eps_collection,eps_selection\n", 0), 0u);
  const std::string series = r.file("sel.LOG.series.csv");
  EXPECT_EQ(series.rfind("seq,id,first,last,length,score,corr,sens,status,included\n", 0), 0u);
  std::istringstream rows(series);
  std::string row;
  // Reads the heading line away, so that the loop sees rows of series only.
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    // seq,id,first,last,length,score, then corr and sens, both empty
    std::size_t at = 0;
    // Each pass moves past one more comma. After six, the position is the start of the corr field,
    // just behind the score.
    for (int field = 0; field < 6; ++field) at = row.find(',', at) + 1;
    // With both fields empty, the comma that ends corr is followed at once by the one that ends
    // sens, as in "459,SCORE,,,N,TRUE".
    EXPECT_EQ(row.compare(at, 2, ",,"), 0) << row;
  }
}

TEST(StatisticsOptions, AReportsFiguresStandBesideComputedOnes) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_report.txt"));
  // Asks for computed figures although a report is given, to see which of the two is ranked.
  Outcome r = f.run(through_files("ca533.rwl", "sel.cmp", "ca533_report.txt") + "\n\n\n", "--statistics computed");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(
                "\r\n>> The MERIDAX output file gives correlation and sensitivity; the computed ones are not ranked"),
            std::string::npos);
  const std::string log = r.file("sel.LOG");
  EXPECT_EQ(log.find("computed from the series"), std::string::npos);
  // Series 9 has series 3's correlation in the report (a tie made for the
  // tests); computed, it would be .594.
  EXPECT_NE(log.find("   90.509"), std::string::npos) << log;
  EXPECT_EQ(log.find("   90.594"), std::string::npos);
  // series.csv holds the figures that ranked: the report's.
  const std::string series = r.file("sel.LOG.series.csv");
  // The line end in front ties the 9 to the start of a row, so that row 19 or 29 cannot match. The
  // length is 1983 - 1525 + 1 = 459.
  const std::size_t nine = series.find("\n9,CAM062,1525,1983,459,");
  ASSERT_NE(nine, std::string::npos) << series;
  // Takes the row without the line end before it and up to the one after it.
  const std::string line = series.substr(nine + 1, series.find('\n', nine + 1) - nine - 1);
  // The last four fields are correlation, sensitivity, status and included, and the first two are
  // the report's figures.
  EXPECT_TRUE(line.ends_with(",0.509,0.433,N,TRUE")) << line;
}

// select and batch take the same options, and select's run is the
// dialogue's byte for byte.
TEST(StatisticsOptions, SelectAndBatchTakeThemAsTheDialogueDoes) {
  // The leading blank lets the options be appended to a command as they are.
  const std::string opts = " --statistics computed --target-eps 0.85";
  Folder f1, f2, f3;
  for (const Folder* f : {&f1, &f2, &f3}) f->copy_in(test_data("ca533.rwl"));
  // The new file is called ca533.cmp because batch names its outputs after the data file; the
  // results of all three can then be compared under the same names.
  const Outcome dialogue = f1.run(through_files("ca533.rwl", "ca533.cmp") + "\n\n\n", opts);
  const Outcome select = f2.run("", "select ca533.rwl -o ca533.cmp --quiet" + opts);
  ASSERT_EQ(dialogue.status, 0);
  ASSERT_EQ(select.status, 0) << select.screen;
  // The record is not in this list; its entries are checked separately below.
  for (const char* name : {"ca533.LOG", "ca533.cmp", "ca533.LOG.depth.csv", "ca533.LOG.series.csv", "ca533.LOG.svg"}) {
    // Checked first, so that a missing file is reported as missing and not as different.
    ASSERT_TRUE(select.exists(name)) << name;
    EXPECT_TRUE(select.file(name) == dialogue.file(name)) << name << " differs";
  }
  const std::string log = select.file("ca533.LOG");
  EXPECT_NE(log.find("\r\nCorrelation and sensitivity: computed from the series\r\n"), std::string::npos);
  // This r-bar is the figure behind the depth of 11 found for an EPS of 0.85.
  EXPECT_NE(log.find("\r\nr-bar of the whole span           0.360472\r\n"), std::string::npos) << log;
  // The run record says what was computed; a record without the options has no such entry.
  const std::string record = select.file("ca533.LOG.json");
  // The number is cut after five decimals, so further digits in the record do not matter.
  EXPECT_NE(record.find("\n  \"statistics\": {\"correlation_and_sensitivity\": \"computed\", \"rbar\": 0.36047"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("\"target_eps\": 0.85, \"eps_target_depth\": 11, \"eps_target_reached\": true},\n"),
            std::string::npos);
  // A run without the options is the control: the word must not occur anywhere in its record.
  Folder f4;
  f4.copy_in(test_data("ca533.rwl"));
  EXPECT_EQ(f4.run("", "select ca533.rwl -o ca533.cmp --quiet").file("ca533.LOG.json").find("statistics"),
            std::string::npos);

  // Batch gets no new name and writes into the folder out. It must find the same depth, 11, and
  // write the same depth table as the dialogue.
  Outcome b = f3.run("", "batch ca533.rwl --out-dir out --quiet" + opts);
  ASSERT_EQ(b.status, 0) << b.screen;
  EXPECT_NE(b.file("out/ca533.LOG").find("\r\nSmallest sample depth reaching it       11\r\n"), std::string::npos);
  EXPECT_TRUE(b.file("out/ca533.LOG.depth.csv") == dialogue.file("ca533.LOG.depth.csv"));
}

// The method statement stands in the log's header and the record only with
// a new option; the dialogue and select write the same files with them.
TEST(StatisticsOptions, TheTreeOptionsStateTheMethod) {
  // --ids 3,2,1 splits an identifier by widths: site 3, tree 2 and core 1 characters.
  const std::string opts = " --statistics computed --ids 3,2,1 --depth-unit trees --reliable 0.9";
  Folder f1, f2;
  for (const Folder* f : {&f1, &f2}) f->copy_in(test_data("ca533.rwl"));
  const Outcome dialogue = f1.run(through_files("ca533.rwl", "ca533.cmp") + "\n\n\n", opts);
  const Outcome select = f2.run("", "select ca533.rwl -o ca533.cmp --quiet" + opts);
  // Both runs must succeed before their files are compared, or two failures could look alike.
  ASSERT_EQ(dialogue.status, 0) << dialogue.screen;
  ASSERT_EQ(select.status, 0) << select.screen;
  for (const char* name : {"ca533.LOG", "ca533.cmp", "ca533.LOG.depth.csv", "ca533.LOG.series.csv", "ca533.LOG.svg"})
    EXPECT_TRUE(select.file(name) == dialogue.file(name)) << name << " differs";
  const std::string log = select.file("ca533.LOG");
  // The blank line in the searched text makes sure that the statement starts a paragraph of its
  // own.
  const std::size_t method = log.find("\r\n\r\nMethod of the computed figures (VELMAR computes on the values as given");
  ASSERT_NE(method, std::string::npos) << log;
  // Its place is checked by order: it must come before the line on detrending.
  EXPECT_LT(method, log.find("Input data is detrended")) << "in the header";
  EXPECT_NE(log.find("\r\n    from the identifiers, site 3, tree 2, core 1 characters;\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n  sample depth and target counted in trees.\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nReliable period (EPS and SSS at least 0.900)\r\n"), std::string::npos);
  const std::string record = select.file("ca533.LOG.json");
  EXPECT_NE(record.find("\n  \"method\": [\"Method of the computed figures"), std::string::npos) << record;
  // CAM032 splits into CAM, 03 and 2. The tree is recorded with its site, CAM03, so that equal
  // tree numbers at two sites stay apart.
  EXPECT_NE(record.find("\n    {\"seq\": 4, \"id\": \"CAM032\", \"tree\": \"CAM03\", \"core\": \"2\"}"),
            std::string::npos);
  EXPECT_NE(record.find("\"depth_unit\": \"trees\""), std::string::npos);
  // The unit must reach the plot's axis label as well as the log and the record.
  EXPECT_NE(select.file("ca533.LOG.svg").find("Sample depth (trees)"), std::string::npos);

  // --statistics computed alone states none of it.
  Folder f3;
  f3.copy_in(test_data("ca533.rwl"));
  // The control run shows that the statement and the SSS columns come from the added options and
  // not from --statistics computed.
  const Outcome plain = f3.run("", "select ca533.rwl -o ca533.cmp --quiet --statistics computed");
  EXPECT_EQ(plain.file("ca533.LOG").find("Method"), std::string::npos);
  EXPECT_EQ(plain.file("ca533.LOG.json").find("method"), std::string::npos);
  EXPECT_EQ(plain.file("ca533.LOG.depth.csv").find("sss"), std::string::npos);
}

}  // namespace
}  // namespace velmar::e2e
