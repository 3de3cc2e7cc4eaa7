// What a script relies on: the run record on standard output with --json,
// and a batch summary that names each run's own files and figures. Both are
// read back by the tests' own readers, never by the program's.
#include <gtest/gtest.h>

// g++ 12 warns of its own <regex> internals when optimising with the
// sanitizers on; the warning is about the library, not these tests.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "json_reader.hpp"
#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// The whole numbers of the first line of `log` that `pattern` matches.
std::vector<long> numbers_of(const std::string& log, const std::string& pattern, bool last = false) {
  // Each group in the pattern must capture a whole number, as stol throws on other text. No match
  // gives an empty list, which then fails the caller's comparison.
  const std::regex line(pattern);
  std::vector<long> found;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    // Starts afresh at each match. With `last` the loop runs to the end and the final match
    // remains; without the clearing, two matches of four numbers would give eight.
    found.clear();
    for (std::size_t g = 1; g < it->size(); ++g) found.push_back(std::stol((*it)[g].str()));
    if (!last) break;
  }
  return found;
}

// The record's figures against the log the record names.
void expect_record_agrees_with_its_log(const fs::path& dir, const JsonValue& record) {
  // The log's name is taken relative to `dir`. A missing file reads as empty text, so the next
  // check catches that too. A failed ASSERT leaves only this function, and the calling test goes
  // on.
  const std::string log = read_file(dir / record["log"].text);
  ASSERT_FALSE(log.empty()) << record["log"].text;
  // Captures the first year, the last year, the series and the rings, but not the number of years.
  // "Time span   626 to  1983  1358 years,  17 series,  12715 rings" gives 626, 1983, 17 and
  // 12715.
  const std::string span = R"(Time span +(-?\d+) to +(-?\d+) +\d+ years, +(\d+) series, +(\d+) rings)";
  // The first such line of the log is taken for the whole collection and the last for the
  // selection, so this relies on their order in the log.
  const std::vector<long> whole = numbers_of(log, span);
  const std::vector<long> kept = numbers_of(log, span, true);
  // Also guards kept[2] and kept[3] below: both lists come from the same pattern and text, so if
  // one has four numbers the other has too.
  ASSERT_EQ(whole.size(), 4u);
  const JsonValue& c = record["collection"];
  EXPECT_EQ(std::vector<long>({static_cast<long>(c["first"].number), static_cast<long>(c["last"].number),
                               static_cast<long>(c["series"].number), static_cast<long>(c["rings"].number)}),
            whole);
  const JsonValue& s = record["selection"];
  EXPECT_EQ(kept[2], static_cast<long>(s["series"].number));
  EXPECT_EQ(kept[3], static_cast<long>(s["rings"].number));
  EXPECT_EQ(numbers_of(log, R"(Target sample depth is +(\d+))"),
            std::vector<long>{static_cast<long>(record["parameters"]["target"].number)});
  // The last such line is the one that tells of the years after the selection.
  EXPECT_EQ(numbers_of(log, R"(Low sample depth in +(\d+) years)", true),
            std::vector<long>{static_cast<long>(s["years_below_target_after"].number)});
}

std::vector<std::string> names_of(const JsonValue& list) {
  std::vector<std::string> names;
  for (const JsonValue& v : list.items) names.push_back(v.text);
  return names;
}

TEST(SelectJson, StandardOutputIsTheRecordOfThisRunAlone) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const Split first = run_split(f.path(), "select ca533.rwl -o s.cmp --json");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("Opening log file s.LOG"), std::string::npos) << "the screen goes to standard error";
  const JsonValue one = read_json(first.out);
  EXPECT_EQ(one["log"].text, "s.LOG");
  EXPECT_EQ(one["record"].text, "s.LOG.json");
  // The file and the output must agree byte for byte, the end of the text included.
  EXPECT_EQ(read_file(f.path() / "s.LOG.json"), first.out);
  expect_record_agrees_with_its_log(f.path(), one);

  // Again over the same new file: the log takes the next free name, and so
  // does the record, which the output names.
  const Split again = run_split(f.path(), "select ca533.rwl -o s.cmp --json --overwrite --quiet --target 12");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  const JsonValue two = read_json(again.out);
  // --overwrite does not free the name of the earlier log: s.LOG stays and the new log becomes
  // s.LOH.
  EXPECT_EQ(two["log"].text, "s.LOH");
  EXPECT_EQ(two["record"].text, "s.LOH.json");
  EXPECT_EQ(read_file(f.path() / "s.LOH.json"), again.out);
  // The record lists itself, as the last file written.
  EXPECT_EQ(names_of(two["files_written"]).back(), "s.LOH.json");
  expect_record_agrees_with_its_log(f.path(), two);
  // Only the second command asked for 12, so the output cannot be that of the first run.
  EXPECT_EQ(two["parameters"]["target"].number, 12);
}

TEST(SelectJson, ARecordThatCannotBeWrittenIsNamedAsNone) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  write_file(f.path() / "s.LOG.json", "someone else's\n");
  const Split s = run_split(f.path(), "select ca533.rwl -o s.cmp --json --quiet");
  ASSERT_EQ(s.status, 0) << s.err;
  const JsonValue r = read_json(s.out);
  EXPECT_EQ(r["log"].text, "s.LOG");
  // The run still succeeds and names its log; only the record is null, so a script is not sent to
  // a file that belongs to someone else.
  EXPECT_TRUE(r["record"].is_null());
  for (const std::string& name : names_of(r["files_written"])) EXPECT_NE(name, "s.LOG.json");
  EXPECT_EQ(read_file(f.path() / "s.LOG.json"), "someone else's\n");
}

TEST(SelectJson, AFailedRunPrintsNoRecord) {
  Folder f;
  write_file(f.path() / "words.txt", "no series here\nnor here\n");
  // One file exists but holds no series, the other does not exist. The second case also shows that
  // --quiet does not silence the error message.
  for (const char* args : {"select words.txt -o s.cmp --json", "select missing.rwl -o s.cmp --json --quiet"}) {
    const Split s = run_split(f.path(), args);
    EXPECT_EQ(s.status, 1) << args;
    EXPECT_EQ(s.out, "") << args;
    EXPECT_NE(s.err.find("velmar select: "), std::string::npos) << args << s.err;
  }
}

// RFC 4180 rows, read apart from the program's writer.
std::vector<std::map<std::string, std::string>> csv_records(const std::string& text) {
  // Begins with one row of one empty field, so there is always a last field to add characters to.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled quote inside quotes stands for one quote. This must be tested before the single
    // quote below, which would otherwise close and reopen the field and lose the character.
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      rows.back().back() += '"';
      ++i;
    } else if (c == '"') {
      // The quotes themselves are dropped. While `quoted` is set, commas and newlines fall through
      // to the last branch and stay part of the field.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      rows.back().emplace_back();
    } else if (c == '\n' && !quoted) {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  // The newline after the last row has opened a row with one empty field, which is no record.
  // Empty text leaves no rows at all, and the result is then empty.
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  std::vector<std::map<std::string, std::string>> records;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), rows[0].size()) << "row " << r;
    std::map<std::string, std::string> m;
    // Stops at the shorter of the two rows, so a short row is reported above but not read past its
    // end. A column it lacks is missing from the map, and at() then throws in the test.
    for (std::size_t k = 0; k < rows[0].size() && k < rows[r].size(); ++k) m[rows[0][k]] = rows[r][k];
    records.push_back(m);
  }
  return records;
}

// Gives a JSON value the form it has in the summary: null as an empty column, true and false in
// capitals, and others by their text.
std::string as_column(const JsonValue& v) {
  if (v.is_null()) return "";
  if (v.type == JsonValue::Type::Bool) return v.boolean ? "TRUE" : "FALSE";
  return v.text;
}

TEST(BatchSummary, NamesEachRunsRecordAndItsDecisions) {
  Folder f;
  for (const char* name : {"ca533.rwl", "co021.rwl", "wa082.rwl"}) f.copy_in(test_data(name));
  // The blank in the folder's name takes the quoting of the command and the paths in the summary
  // and the record through a harder case.
  fs::create_directory(f.path() / "in folder");
  f.copy_in(test_data("nm046.rwl"), "in folder/nm046.rwl");
  const struct {
    const char* options;
    bool statistics;
  } cases[] = {
      {"--target 8", false},
      {"--statistics computed --target-eps 0.85", true},
      {"--statistics computed --target-eps 0.999", true},
  };
  int run = 0;
  for (const auto& c : cases) {
    // Each case writes to a folder of its own, out1 to out3, so a summary left by an earlier case
    // cannot be read by mistake.
    const std::string out = "out" + std::to_string(++run);
    const Split b = run_split(f.path(), std::string("batch ca533.rwl co021.rwl wa082.rwl 'in folder/nm046.rwl' ") +
                                            "--out-dir " + out + " " + c.options);
    ASSERT_EQ(b.status, 0) << c.options << b.err;
    const auto rows = csv_records(read_file(f.path() / out / "summary.csv"));
    // One row for each of the four data files; the header is not among them.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(c.options) + " " + row.at("file"));
      // An empty name would make the path below point at the folder itself.
      ASSERT_FALSE(row.at("record").empty());
      // The summary's paths start from the folder the command ran in, not from --out-dir.
      const JsonValue r = read_json(read_file(f.path() / row.at("record")));
      EXPECT_EQ(row.at("log"), r["log"].text);
      EXPECT_EQ(row.at("record"), r["record"].text);
      EXPECT_EQ(row.at("target"), r["parameters"]["target"].text);
      EXPECT_EQ(row.at("series"), r["collection"]["series"].text);
      EXPECT_EQ(row.at("selected"), r["selection"]["series"].text);
      expect_record_agrees_with_its_log(f.path(), r);
      if (!c.statistics) {
        // The columns must be there even without statistics, as at() throws on a missing one, but
        // they stay empty.
        for (const char* k : {"rbar", "eps_target", "eps_reached"}) EXPECT_EQ(row.at(k), "") << k;
        continue;
      }
      const JsonValue& s = r["statistics"];
      EXPECT_EQ(row.at("rbar"), as_column(s["rbar"]));
      EXPECT_EQ(row.at("eps_target"), as_column(s["target_eps"]));
      EXPECT_EQ(row.at("eps_reached"), as_column(s["eps_target_reached"]));
      // The comparison above would also hold if both sides were empty, so this asks for a real
      // decision.
      EXPECT_TRUE(row.at("eps_reached") == "TRUE" || row.at("eps_reached") == "FALSE");
    }
  }
}

}  // namespace
}  // namespace velmar::e2e
