// The run record NAME.LOG.json beside the log of every run that ends with
// its closing statistics or with every series needed.
#include <gtest/gtest.h>

#include <functional>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// The record with the values that differ from run to run (the start, the
// folder, the data file's time) set to a fixed text.
std::string steady(std::string json) {
  // Replaces the text value of every occurrence of the key by what `to` makes of it. The pattern
  // takes in the opening quote of the value, so a number, a null or a list under the same key is
  // left alone.
  auto each_value = [&json](const std::string& key, const std::function<std::string(const std::string&)>& to) {
    const std::string pattern = "\"" + key + "\": \"";
    // The key stays in the text after a replacement, so the search moves on by one character; from
    // `at` itself it would find the same place for ever.
    for (std::size_t at = json.find(pattern); at != std::string::npos; at = json.find(pattern, at + 1)) {
      const std::size_t b = at + pattern.size(), e = json.find('"', b);
      json.replace(b, e - b, to(json.substr(b, e - b)));
    }
  };
  each_value("started", [](const std::string&) { return "T"; });
  each_value("modified", [](const std::string&) { return "T"; });
  // Keeps the last slash and the name after it, so /tmp/x/ca533.rwl becomes DIR/ca533.rwl. The
  // recorded path must hold a slash, since substr throws when rfind finds none.
  each_value("path", [](const std::string& p) { return "DIR" + p.substr(p.rfind('/')); });
  return json;
}

// Has Python's own JSON reader load the file as UTF-8; exit status 0 means it parsed. Where
// python3 is not installed the answer is true, so the tests still pass there without this check.
bool python_reads(const fs::path& file) {
  if (std::system("command -v python3 > /dev/null") != 0) return true;
  const std::string cmd = "python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding=\"utf-8\"))' '" +
                          file.string() + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

TEST(RunRecord, HoldsWhatTheRunWasGivenAndFound) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_report.txt"));
  const Outcome r = f.run("",
                          "select ca533.rwl -o sel.cmp --report ca533_report.txt --target 10 --include-length "
                          "1000 --length-weight 0 --quiet");
  ASSERT_EQ(r.status, 0) << r.screen;
  // The screen holds standard output and standard error together, so --quiet must silence both.
  EXPECT_EQ(r.screen, "");
  const std::string json = steady(r.file("sel.LOG.json"));
  // Takes the version from the program itself, so a new version needs no change here. The first 7
  // characters and the last one are dropped: "velmar 1.2.3" with its newline is 13 characters, and
  // the 5 from position 7 are "1.2.3". It runs in a folder of its own, apart from the run under
  // test.
  const std::string version = [] {
    Folder v;
    std::string s = v.run("", "--version").screen;
    return s.substr(7, s.size() - 8);
  }();
  // Compares the whole text, so the order of the keys, the spacing and the line ends are fixed
  // too. The two weights 1.5 and 0.5 are not on the command line: values not given are recorded as
  // well. The size of ca533.rwl is written out here and must follow any change to that file, while
  // the report's size is looked up.
  EXPECT_EQ(json,
            "{\n"
            "  \"program\": \"velmar\",\n"
            "  \"version\": \"" +
                version +
                "\",\n"
                "  \"started\": \"T\",\n"
                "  \"started_by\": \"command line\",\n"
                "  \"arguments\": [\"select\", \"ca533.rwl\", \"-o\", \"sel.cmp\", \"--report\", \"ca533_report.txt\", "
                "\"--target\", \"10\", \"--include-length\", \"1000\", \"--length-weight\", \"0\", \"--quiet\"],\n"
                "  \"inputs\": [\n"
                "    {\"role\": \"data\", \"name\": \"ca533.rwl\", \"path\": \"DIR/ca533.rwl\", \"size\": 172928, "
                "\"modified\": \"T\"},\n"
                "    {\"role\": \"report\", \"name\": \"ca533_report.txt\", \"path\": \"DIR/ca533_report.txt\", "
                "\"size\": " +
                std::to_string(fs::file_size(test_data("ca533_report.txt"))) +
                ", \"modified\": \"T\"}\n"
                "  ],\n"
                "  \"layout\": \"measurement\",\n"
                "  \"parameters\": {\"target\": 10, \"length_weight\": 0, \"correlation_weight\": 1.5, "
                "\"sensitivity_weight\": 0.5, \"include_length\": 1000, \"exclude_length\": null},\n"
                "  \"reading_warnings\": [],\n"
                "  \"collection\": {\"series\": 34, \"rings\": 23276, \"first\": 626, \"last\": 1983},\n"
                // The closing statistics of the log, and the years of depth.csv below 10.
                "  \"selection\": {\"every_series_needed\": false, \"series\": 17, \"rings\": 12715, "
                "\"years_below_target_before\": 411, \"years_below_target_after\": 411},\n"
                "  \"log\": \"sel.LOG\",\n"
                "  \"record\": \"sel.LOG.json\",\n"
                "  \"files_written\": [\"sel.LOG\", \"sel.cmp\", \"sel.LOG.depth.csv\", \"sel.LOG.series.csv\", "
                "\"sel.LOG.series.svg\", \"sel.LOG.svg\", \"sel.LOG.json\"]\n"
                "}\n");
  // Ties the record to the log: the same 17 series and 12715 rings stand in both.
  EXPECT_NE(r.file("sel.LOG").find("Time span   626 to  1983  1358 years,  17 series,  12715 rings"),
            std::string::npos);
  EXPECT_TRUE(python_reads(f.path() / "sel.LOG.json"));
}

// The years below the target, counted here from depth.csv, and the
// closing statistics of the log.
TEST(RunRecord, CountsTheYearsBelowTheTargetBeforeAndAfter) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const Outcome r = f.run("", "select ca533.rwl -o sel.cmp --exclude-length 600 --target 25 --quiet");
  ASSERT_EQ(r.status, 0) << r.screen;
  int before = 0, after = 0;
  std::istringstream csv(r.file("sel.LOG.depth.csv"));
  std::string line;
  // The first row holds the column names and is not counted.
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    int year = 0, collection = 0, selection = 0, target = 0;
    // All four numbers must be there for the row to count as read. The target column is read but
    // not used; the 25 below repeats the --target of the command.
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d,%d", &year, &collection, &selection, &target), 4) << line;
    // Each comparison adds 0 or 1. A year with 30 series in the collection and 20 in the selection
    // adds to `after` only, and a year with exactly 25 adds to neither.
    before += collection < 25;
    after += selection < 25;
  }
  // With equal counts, a record that had the two swapped would pass the next check unnoticed.
  EXPECT_NE(before, after) << "the exclusion leaves years below the target";
  const std::string json = r.file("sel.LOG.json");
  // The closing brace is part of the text sought, so a longer number that merely begins with the
  // expected digits does not match.
  EXPECT_NE(json.find("\"years_below_target_before\": " + std::to_string(before) +
                      ", \"years_below_target_after\": " + std::to_string(after) + "}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"exclude_length\": 600}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"series\": 18, \"rings\": 16123,"), std::string::npos) << json;
  EXPECT_NE(r.file("sel.LOG").find("  18 series,  16123 rings"), std::string::npos);
}

// The lengths are recorded as they were given, whether or not a series
// reaches them; one not given is null.
TEST(RunRecord, HoldsTheLengthsAsGiven) {
  struct Case {
    const char* options;
    const char* recorded;
  };
  // The data spans 1358 years, 626 to 1983, so no series can reach 5000, yet that length must
  // still be recorded. The third case gives both options at once and shows that each lands in its
  // own field.
  for (const Case& c :
       {Case{"", "\"include_length\": null, \"exclude_length\": null}"},
        Case{"--include-length 1343", "\"include_length\": 1343, \"exclude_length\": null}"},
        Case{"--include-length 1344 --exclude-length 1343", "\"include_length\": 1344, \"exclude_length\": 1343}"},
        Case{"--include-length 5000", "\"include_length\": 5000, \"exclude_length\": null}"}}) {
    Folder f;
    f.copy_in(test_data("ca533.rwl"));
    const Outcome r = f.run("", std::string("select ca533.rwl -o sel.cmp --quiet ") + c.options);
    ASSERT_EQ(r.status, 0) << c.options << r.screen;
    EXPECT_NE(r.file("sel.LOG.json").find(c.recorded), std::string::npos) << c.options << "\n"
                                                                          << r.file("sel.LOG.json");
  }
}

// Two data files whose names differ only in how their bytes are encoded
// (one not UTF-8) are recorded under two names, in a valid document.
TEST(RunRecord, NamesThatAreNotUtf8StayApart) {
  Folder f;
  // A lone byte e9 before a full stop is not valid UTF-8, while c3 a9 is the UTF-8 form of the
  // same letter.
  const std::string latin = "lat\xe9.rwl", utf8 = "lat\xc3\xa9.rwl";
  f.copy_in(test_data("ca533.rwl"), latin);
  f.copy_in(test_data("ca533.rwl"), utf8);
  ASSERT_EQ(f.run("", "select '" + latin + "' -o one.cmp --quiet").status, 0);
  ASSERT_EQ(f.run("", "select '" + utf8 + "' -o two.cmp --quiet").status, 0);
  const std::string one = f.path() / "one.LOG.json", two = f.path() / "two.LOG.json";
  // The C++ literal stands for two backslashes in the file, which a JSON reader takes as one. The
  // name is thus read as the visible characters lat\xe9.rwl, and the valid UTF-8 name is written
  // unchanged.
  EXPECT_NE(read_file(one).find("\"name\": \"lat\\\\xe9.rwl\""), std::string::npos) << read_file(one);
  EXPECT_NE(read_file(two).find("\"name\": \"" + utf8 + "\""), std::string::npos) << read_file(two);
  EXPECT_TRUE(python_reads(one));
  if (std::system("command -v python3 > /dev/null") == 0) {
    // As a JSON reader sees them: two different names.
    const std::string cmd =
        "python3 -c 'import json,sys; a,b=(json.load(open(p, encoding=\"utf-8\"))[\"inputs\"][0]"
        "[\"name\"] for p in sys.argv[1:]); sys.exit(a == b)' '" +
        one + "' '" + two + "'";
    // sys.exit(True) ends with status 1 and sys.exit(False) with 0, so 0 means that the names
    // differ.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

// Each reading warning of the log is one entry of the record, with the
// log's count and first line, on every archive file.
TEST(RunRecord, HoldsEveryReadingWarningOfTheLog) {
  int files_with_warnings = 0;
  for (const auto& e : fs::directory_iterator(fs::path(VELMAR_SOURCE_DIR) / "tests/data/itrdb")) {
    if (e.path().extension() != ".rwl") continue;
    Folder f;
    f.copy_in(e.path(), "in.rwl");
    const Outcome r = f.run("", "select in.rwl -o sel.cmp --target 5 --quiet");
    // A run that ends without a record has nothing to compare and is passed over; the count at the
    // end of the test keeps this from hiding everything.
    if (!r.exists("sel.LOG.json")) continue;
    const std::string log = r.file("sel.LOG");
    const std::string json = r.file("sel.LOG.json");
    int in_log = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      // Warnings are recognised by the leading >> together with this phrase; other >> lines of the
      // log are not counted here.
      const std::size_t first_at = line.find("; first at line");
      if (!line.starts_with(">>") || first_at == std::string::npos) continue;
      ++in_log;
      const std::string count = std::to_string(std::stol(line.substr(2)));
      const std::string first = std::to_string(std::stol(line.substr(first_at + 15)));
      EXPECT_NE(json.find("\"count\": " + count + ", \"first_line\": " + first + "}"), std::string::npos)
          << e.path() << " " << line;
    }
    // This notice is looked for by its own text and counts as one more entry of the record.
    if (log.find(">> Only the first 600 series of the data file are used") != std::string::npos) ++in_log;
    int in_json = 0;
    for (std::size_t at = json.find("\"kind\""); at != std::string::npos; at = json.find("\"kind\"", at + 1)) ++in_json;
    // The search in the loop shows that no warning is missing; equal totals show that the record
    // has no extra entry.
    EXPECT_EQ(in_json, in_log) << e.path();
    files_with_warnings += in_log > 0;
  }
  // Keeps the test from passing on nothing, should the folder hold no usable files or the warnings
  // change their wording.
  EXPECT_GE(files_with_warnings, 5);
}

// The dialogue's record says so; a run with every series needed has one; a
// run that ends otherwise has none; a name taken keeps its file.
TEST(RunRecord, EveryEndWithAResultHasOneAndNoneIsOverwritten) {
  Folder f;
  f.copy_in(test_data("mixed.rwl"));
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_other.txt"));
  // No arguments are passed, so the program asks its questions and the stored replies answer them
  // on standard input.
  const Outcome all = f.run(read_file(e2e_path("expected/mixedall/replies.txt")));
  ASSERT_EQ(all.status, 0) << all.screen;
  const std::string json = all.file("mixedall.LOG.json");
  EXPECT_NE(json.find("\"started_by\": \"dialogue\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"every_series_needed\": true, \"series\": 9, \"rings\": 245"), std::string::npos) << json;
  EXPECT_NE(json.find("\"arguments\": [],"), std::string::npos) << json;
  EXPECT_TRUE(python_reads(f.path() / "mixedall.LOG.json"));

  const Outcome discrepancy = f.run("", "select ca533.rwl -o oth.cmp --report ca533_other.txt --quiet");
  EXPECT_EQ(discrepancy.status, 1);
  EXPECT_TRUE(discrepancy.exists("oth.LOG"));
  // The log is there but no record is, so a record beside a log tells that the run came to a
  // result.
  EXPECT_FALSE(discrepancy.exists("oth.LOG.json"));

  // Must be in place before the run. Only the record's name is taken; the run still succeeds, and
  // without --quiet its notice can be read from the screen.
  write_file(f.path() / "sel.LOG.json", "mine");
  const Outcome taken = f.run("", "select ca533.rwl -o sel.cmp");
  EXPECT_EQ(taken.status, 0) << taken.screen;
  EXPECT_EQ(taken.file("sel.LOG.json"), "mine");
  EXPECT_NE(taken.screen.find(">> sel.LOG.json not written: a file of that name exists"), std::string::npos);
}

}  // namespace
}  // namespace velmar::e2e
