// velmar select: the same run as the dialogue with the answers given on the
// command line. Its log, new file and companions are the dialogue's, byte
// for byte, for the same answers.
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

const char* const kCompanions[] = {".depth.csv", ".series.csv", ".svg"};

// Every file a dialogue and a select run leave must be the same, but the
// record, which says how it was started.
void expect_same_files(const Folder& dialogue, const Folder& select, const std::string& what) {
  // This set is the yardstick: the names the dialogue left, minus one, decide which files select
  // must leave.
  std::set<std::string> names = names_in(dialogue.path());
  // ORV.INI is taken out of the dialogue's names alone, so a select run that leaves an ORV.INI
  // fails the comparison of names below.
  names.erase("ORV.INI");
  std::set<std::string> got = names_in(select.path());
  // Names are compared before contents, so a file that one side lacks shows up here as a
  // difference between the sets. The check does not stop the test, and the files are still
  // compared afterwards.
  EXPECT_EQ(got, names) << what;
  for (const std::string& n : names) {
    // A record is left out of the comparison of contents only. Its name is still in both sets, so
    // a record that just one side wrote is an error.
    if (n.ends_with(".json")) continue;
    // The comparison is wrapped in EXPECT_TRUE so that a failure prints the file's name and not
    // two whole files.
    EXPECT_TRUE(read_file(dialogue.path() / n) == read_file(select.path() / n)) << what << ": " << n << " differs";
  }
}

// The dialogue's replies to the questions, from the options a test gives.
struct Answers {
  std::string data, report, new_name;
  // An index layout is the reply I, as in the layout_index case; an empty string sends a bare
  // Enter.
  std::string format;  // the reply to the layout question (Enter: the one proposed)
  std::string menu;    // menu replies, each line ending in \n; the closing empty one is added
  std::string include, exclude;
  // Joins the replies in the order the dialogue asks: an empty line, data, layout, report, new
  // name, menu, include length, exclude length. The menu brings its own line ends, so the "\n"
  // after it is the empty reply that closes it. With menu "T\n10\n" the lines after the new name
  // are T, 10, an empty one, then the two lengths. options_of reads the same order by position.
  std::string replies() const {
    return "\n" + data + "\n" + format + "\n" + report + "\n" + new_name + "\n" + menu + "\n" + include + "\n" +
           exclude + "\n";
  }
};

// An expected run's replies as select options: the same answers by name.
std::string options_of(const std::vector<std::string>& replies) {
  // Builds the options by position in the replies: 0 is the empty first line, 1 the data, 2 the
  // layout, 3 the report, 4 the new name. Data and new name are left to the caller, and the layout
  // reply is not turned into an option.
  std::string opts;
  if (!replies[3].empty()) opts += " --report " + replies[3];
  // The menu starts at the sixth line. This holds only for replies without an extra line for the
  // overwrite question, which would stand here and be taken for the end of the menu.
  std::size_t at = 5;
  // Menu replies come in pairs, a letter and its value, so the index moves by two until the empty
  // line that closes the menu. For T, 10, "", 1000, "" it goes from 5 to 7 and stops there, with
  // --target 10 added.
  for (; at < replies.size() && !replies[at].empty(); at += 2) {
    // A letter must have its value on the next line; the loop's condition looks at the letter's
    // own index only.
    const std::string& v = replies[at + 1];
    switch (replies[at][0]) {
      case 'T': opts += " --target " + v; break;
      // The dialogue's reply for a weight of zero is -9, while the option takes a plain 0. Passing
      // -9 on would ask select for a weight of minus nine.
      case 'L': opts += " --length-weight " + (v == "-9" ? std::string("0") : v); break;
      case 'C': opts += " --correlation-weight " + (v == "-9" ? std::string("0") : v); break;
      case 'S': opts += " --sensitivity-weight " + (v == "-9" ? std::string("0") : v); break;
    }
  }
  // Steps over the empty line that closed the menu, to the include length; the exclude length is
  // the line after it. Replies may end early, so both are looked up only within bounds, and an
  // empty one adds no option.
  ++at;
  if (at < replies.size() && !replies[at].empty()) opts += " --include-length " + replies[at];
  if (at + 1 < replies.size() && !replies[at + 1].empty()) opts += " --exclude-length " + replies[at + 1];
  return opts;
}

// Splits at line feeds and keeps empty lines as empty strings, because options_of counts
// positions: "a\n\nb\n" gives a, an empty string and b. The line feed at the very end adds no
// further element.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The parameter is the name of a folder under expected/, which holds run.txt, replies.txt and the
// files the run should leave.
class ExpectedRunBySelect : public ::testing::TestWithParam<std::string> {};

// Runs the stored replies through the dialogue and their translation through select, then checks
// select twice: against the stored files and against what the dialogue has just written.
TEST_P(ExpectedRunBySelect, LeavesTheDialoguesFiles) {
  const fs::path dir = e2e_path("expected/" + GetParam());
  auto run = settings(dir / "run.txt");
  const std::vector<std::string> replies = lines_of(read_file(dir / "replies.txt"));
  Folder dialogue, select;
  // Both folders get the same input files before either run, so a difference in names afterwards
  // comes from the runs.
  for (const Folder* f : {&dialogue, &select}) {
    f->copy_in(test_data(run["data"]));
    if (!run["report"].empty()) f->copy_in(test_data(run["report"]));
  }
  // The dialogue gets the stored replies unchanged; only select depends on the translation by
  // options_of.
  const Outcome d = dialogue.run(read_file(dir / "replies.txt"));
  const Split s = run_split(select, "select " + run["data"] + " -o " + run["new"] + options_of(replies));
  EXPECT_TRUE(read_file(dir / run["log"]) == read_file(select.path() / run["log"])) << s.out << s.err;
  // The stored new file is read only when run.txt says that it remains. In that case select must
  // also have succeeded.
  if (run["new_remains"] == "yes") {
    EXPECT_TRUE(read_file(dir / run["new"]) == read_file(select.path() / run["new"]));
    EXPECT_EQ(s.status, 0) << s.err;
  }
  expect_same_files(dialogue, select, GetParam());
  // A run that ends without a selection (the discrepancy) failed here.
  const bool selection_made = d.screen.find("See LOG file for info") != std::string::npos &&
                              read_file(dir / run["log"]).find("Discrepancy") == std::string::npos;
  EXPECT_EQ(s.status, selection_made ? 0 : 1) << s.err;
  EXPECT_EQ(s.out.find("=>"), std::string::npos) << "no question is shown";
}

// The folder's name is used as the test's name, so it may hold only letters, digits and
// underscores, as GoogleTest requires, and must be unique.
INSTANTIATE_TEST_SUITE_P(Runs, ExpectedRunBySelect, ::testing::ValuesIn(expected_runs()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Each option alone against the dialogue given the same answer.
struct OptionCase {
  // Serves as the test's name and as the label in failure messages, so it keeps to letters, digits
  // and underscores and is not used twice.
  const char* name;
  // Also becomes the data reply: the test writes it over answers.data, so a case names its data
  // file once.
  const char* data;
  // Must say the same as answers does; the test compares the two runs and has no other link
  // between the fields.
  const char* options;
  Answers answers;
  const char* report = nullptr;  // copied into both folders
  bool new_file_exists = false;  // the new file is there before the run
};

class OptionAlone : public ::testing::TestWithParam<OptionCase> {};

// Gives one answer in both forms, as a reply to the dialogue and as an option to select, and
// requires equal files. Both runs name their new file sel.cmp.
TEST_P(OptionAlone, GivesTheDialoguesFiles) {
  const OptionCase& c = GetParam();
  Folder dialogue, select;
  for (const Folder* f : {&dialogue, &select}) {
    f->copy_in(test_data(c.data));
    if (c.report) f->copy_in(test_data(c.report));
    // The old text differs from a real selection, so a select run that left it in place would not
    // match the dialogue's new file.
    if (c.new_file_exists) write_file(f->path() / "sel.cmp", "old\r\n");
  }
  // The parameter is const and shared, so the replies are completed in a copy.
  Answers a = c.answers;
  a.data = c.data;
  // The added line end turns "sel.cmp" into two replies, the name and an empty line, and the menu
  // starts one line later.
  if (c.new_file_exists) a.new_name += "\n";  // Enter at the overwrite question: replace it
  const Outcome d = dialogue.run(a.replies());
  // The dialogue is the reference here. If it failed, equal files would prove nothing, so the test
  // stops.
  ASSERT_EQ(d.status, 0) << d.screen;
  const Split s = run_split(select, std::string("select ") + c.data + " -o sel.cmp " + c.options);
  EXPECT_EQ(s.status, 0) << s.err;
  // A successful run must keep standard error empty, in addition to ending with status 0.
  EXPECT_EQ(s.err, "");
  expect_same_files(dialogue, select, c.name);
  // The comparison of names would pass if neither run wrote a record, so its presence is checked
  // by itself.
  EXPECT_TRUE(fs::exists(select.path() / "sel.LOG.json"));
}

// Fills in the replies for a new file called sel.cmp, the name the tests pass to -o. An empty
// argument means Enter at that question. The data name stays empty and has to be set by the test
// before replies() is called.
Answers with(std::string menu, std::string include = "", std::string exclude = "", std::string report = "",
             std::string format = "") {
  Answers a;
  a.format = std::move(format);
  a.new_name = "sel.cmp";
  a.menu = std::move(menu);
  a.include = std::move(include);
  a.exclude = std::move(exclude);
  a.report = std::move(report);
  return a;
}

// Several cases pair an option with plain Enter replies: naming the layout the dialogue proposes,
// --log sel.LOG and --quiet must change nothing in the files. The zero weights pair 0 with the
// reply -9. The correlation and sensitivity cases bring a report, which is copied in through the
// fifth field as well as named in the replies.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionAlone,
    ::testing::Values(OptionCase{"none", "ca533.rwl", "", with("")},
                      OptionCase{"report", "ca533.rwl", "--report ca533_report.txt",
                                 with("", "", "", "ca533_report.txt"), "ca533_report.txt"},
                      OptionCase{"layout_measurement", "ca533.rwl", "--layout measurement", with("")},
                      OptionCase{"layout_compact", "co021.cmp", "--layout compact", with("")},
                      OptionCase{"layout_index", "cana157.crn", "--layout=index", with("", "", "", "", "I")},
                      OptionCase{"target", "ca533.rwl", "--target 10", with("T\n10\n")},
                      OptionCase{"length_weight", "ca533.rwl", "--length-weight 2.5", with("L\n2.5\n")},
                      OptionCase{"length_weight_zero", "ca533.rwl", "--length-weight 0", with("L\n-9\n")},
                      OptionCase{"correlation_weight_zero", "ca533.rwl",
                                 "--report ca533_report.txt --correlation-weight 0",
                                 with("C\n-9\n", "", "", "ca533_report.txt"), "ca533_report.txt"},
                      OptionCase{"sensitivity_weight", "ca533.rwl", "--report ca533_report.txt --sensitivity-weight -1",
                                 with("S\n-1\n", "", "", "ca533_report.txt"), "ca533_report.txt"},
                      OptionCase{"include_length", "ca533.rwl", "--include-length 1000", with("", "1000")},
                      OptionCase{"exclude_length", "ca533.rwl", "--exclude-length 300", with("", "", "300")},
                      OptionCase{"overwrite", "ca533.rwl", "--overwrite", with(""), nullptr, true},
                      OptionCase{"log_by_the_dialogues_rule", "ca533.rwl", "--log sel.LOG", with("")},
                      OptionCase{"quiet", "ca533.rwl", "--quiet", with("")}),
    [](const ::testing::TestParamInfo<OptionCase>& p) { return std::string(p.param.name); });

// The archive files under several sets of answers: select and the dialogue
// leave the same files and agree on success.
struct ParameterSet {
  // The options have to say the same as the three reply fields below, value for value; the test
  // does not derive one from the other.
  const char* options;
  const char* menu;
  const char* include;
  const char* exclude;
};

// The first set is all defaults. The third pairs --length-weight 0 with the reply -9, and the
// others combine a target with lengths or a negative weight, so options are also tried together.
constexpr ParameterSet kParameterSets[] = {
    {"", "", "", ""},
    {"--target 5 --include-length 200 --exclude-length 40", "T\n5\n", "200", "40"},
    {"--target 12 --length-weight 0", "T\n12\nL\n-9\n", "", ""},
    {"--target 3 --length-weight -2 --exclude-length 100", "T\n3\nL\n-2\n", "", "100"},
};

// The parameter is a file name with its extension, as archive_files returns it.
class ArchiveBySelect : public ::testing::TestWithParam<std::string> {};

TEST_P(ArchiveBySelect, EverySetOfAnswersGivesTheDialoguesFiles) {
  const fs::path data = fs::path(VELMAR_SOURCE_DIR) / "tests/data/itrdb" / GetParam();
  // New folders are made for each set, so files of an earlier set neither count in the comparison
  // nor raise the overwrite question.
  for (const ParameterSet& set : kParameterSets) {
    Folder dialogue, select;
    dialogue.copy_in(data);
    select.copy_in(data);
    Answers a = with(set.menu, set.include, set.exclude);
    a.data = GetParam();
    const Outcome d = dialogue.run(a.replies());
    const Split s = run_split(select, "select " + GetParam() + " -o sel.cmp " + set.options);
    // Whether the dialogue made a selection is read from the record it leaves: with sel.LOG.json
    // select must end with 0, without it with 1. The dialogue's own status is not consulted.
    const bool record = fs::exists(dialogue.path() / "sel.LOG.json");
    EXPECT_EQ(s.status, record ? 0 : 1) << GetParam() << " " << set.options << "\n" << s.err << d.screen;
    // A file beyond the dialogue's 600 series is taken whole by select.
    const std::string log = read_file(select.path() / "sel.LOG");
    // The dialogue's log tells whether it cut the collection. The files of the two runs then
    // differ by design, so this branch checks select's log by itself.
    if (d.file("sel.LOG").find(">> Only the first 600 series") != std::string::npos) {
      EXPECT_EQ(log.find(">> Only the first"), std::string::npos) << GetParam();
      // Looks for the count of series after the "Time span" line. If that line is absent the inner
      // search gives npos, and the outer one, starting there, finds nothing either.
      const std::size_t at = log.find(" series,", log.find("\nTime span"));
      // The substrings below count back from this position, so it must be valid. A failure here
      // ends the whole test, with the sets not yet tried.
      ASSERT_NE(at, std::string::npos) << log.substr(0, 800);
      // The count stands in the five characters before " series,". stoi skips leading blanks, so "
      // 612" gives 612, which is above 600.
      EXPECT_GT(std::stoi(log.substr(at - 5, 5)), 600) << log.substr(at - 40, 60);
      // Goes on to the next set without comparing files, which cannot be equal when one run took
      // more series than the other.
      continue;
    }
    expect_same_files(dialogue, select, GetParam() + " " + set.options);
  }
}

// Lists the .rwl files by bare name. A directory is read in no fixed order, so the names are
// sorted to keep the order of the tests stable.
std::vector<std::string> archive_files() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(VELMAR_SOURCE_DIR) / "tests/data/itrdb"))
    if (e.path().extension() == ".rwl") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveBySelect, ::testing::ValuesIn(archive_files()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           // The extension is dropped because a point is not allowed in a test's
                           // name. Two files with the same stem would collide, but with .rwl files
                           // alone each stem is unique.
                           return fs::path(p.param).stem().string();
                         });

// Command lines that cannot run: status 2, the option named on standard
// error with a hint to --help, nothing written.
struct UsageCase {
  // The whole command line after the program's name, with quotes where an argument holds blanks.
  const char* args;
  // Text that must occur in the message; mostly the option, and in some cases a longer part of the
  // sentence.
  const char* named;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheOptionAndWriteNothing) {
  const UsageCase& c = GetParam();
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  // The names are taken after the input is copied in, so the comparison at the end shows any file
  // added or removed by the refused command.
  const std::set<std::string> before = names_in(f.path());
  const Split s = run_split(f, c.args);
  EXPECT_EQ(s.status, 2) << c.args << "\n" << s.err;
  EXPECT_EQ(s.out, "") << c.args;
  EXPECT_NE(s.err.find(c.named), std::string::npos) << c.args << "\n" << s.err;
  // The expected ending begins with a line end, so the hint stands on a line of its own.
  EXPECT_TRUE(s.err.ends_with("\nTry 'velmar --help' for more information.\n")) << s.err;
  // Two line ends in all mean one line for the error and one for the hint; a message that ran over
  // several lines would fail.
  EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 2) << s.err;
  EXPECT_EQ(names_in(f.path()), before) << c.args;
}

// The values cover the edges of each kind of number: a target must be a whole number from 1 up,
// and 99999999999 does not fit 32 bits. A length refuses 1e3, although the weights accept
// exponents. nan and inf are refused as weights. Other cases give a flag a value, or use an option
// with the wrong command, such as --out-dir with select.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(UsageCase{"--bogus", "--bogus"}, UsageCase{"-h", "-h"}, UsageCase{"ca533.rwl -x", "-x"},
                      UsageCase{"select ca533.rwl -o s.cmp --bogus", "--bogus"}, UsageCase{"select ca533.rwl", "-o"},
                      UsageCase{"select -o s.cmp", "DATAFILE"}, UsageCase{"select ca533.rwl -o", "-o"},
                      UsageCase{"select ca533.rwl -o s.cmp --target", "--target"},
                      UsageCase{"select ca533.rwl -o s.cmp --target abc", "--target"},
                      UsageCase{"select ca533.rwl -o s.cmp --target 0", "--target"},
                      UsageCase{"select ca533.rwl -o s.cmp --target 2.5", "--target"},
                      UsageCase{"select ca533.rwl -o s.cmp --target 99999999999", "--target"},
                      UsageCase{"select ca533.rwl -o s.cmp --length-weight x1", "--length-weight"},
                      UsageCase{"select ca533.rwl -o s.cmp --correlation-weight nan", "--correlation-weight"},
                      UsageCase{"select ca533.rwl -o s.cmp --sensitivity-weight inf", "--sensitivity-weight"},
                      UsageCase{"select ca533.rwl -o s.cmp --include-length -5", "--include-length"},
                      UsageCase{"select ca533.rwl -o s.cmp --exclude-length 1e3", "--exclude-length"},
                      UsageCase{"select ca533.rwl -o s.cmp --layout tucson", "--layout"},
                      UsageCase{"select ca533.rwl -o s.cmp --overwrite=yes", "--overwrite"},
                      UsageCase{"select ca533.rwl other.rwl -o s.cmp", "other.rwl"},
                      UsageCase{"select ca533.rwl -o s.cmp --out-dir d", "--out-dir"},
                      UsageCase{"batch ca533.rwl", "--out-dir"}, UsageCase{"batch --out-dir d", "FILE"},
                      UsageCase{"batch ca533.rwl --out-dir d --jobs 0", "--jobs"},
                      UsageCase{"batch ca533.rwl --out-dir d --report ca533_report.txt", "--report"},
                      UsageCase{"batch ca533.rwl --out-dir d -o x.cmp", "-o"}, UsageCase{"--help extra", "--help"},
                      UsageCase{"selct ca533.rwl -o s.cmp", "unknown command selct; the nearest command is select"},
                      UsageCase{"select ca533.rwl -o s.cmp --json=yes", "--json"},
                      UsageCase{"batch ca533.rwl --out-dir d --json", "--json"},
                      UsageCase{"select ca533.rwl -o ' '", "-o: ' ' is blank"},
                      UsageCase{"select ca533.rwl -o s.cmp --log '  '", "--log: '  ' is blank"}));

// Runs that cannot be made fail with status 1 and the system's reason; a
// question with no answer is a failure, never a wait at the keyboard.
struct FailureCase {
  const char* args;
  // Part of the reason expected on standard error.
  const char* said;
};

class SelectFailures : public ::testing::TestWithParam<FailureCase> {};

// One folder holds the material for all cases, and two checks at the end apply whatever the case:
// the file that was already there keeps its bytes, and no s.cmp is left by a run that failed.
TEST_P(SelectFailures, SayWhyAndEndWithStatusOne) {
  const FailureCase& c = GetParam();
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_other.txt"));
  // Serves as an existing new file and as an existing log; neither use may change it.
  write_file(f.path() / "taken.cmp", "mine\r\n");
  // Text without series, for which select asks for --layout in its message instead of putting the
  // dialogue's question.
  write_file(f.path() / "words.txt", "no series here\nnor here\n");
  write_file(f.path() / "empty.rwl", "");
  const Split s = run_split(f, c.args);
  EXPECT_EQ(s.status, 1) << c.args << "\n" << s.out << s.err;
  EXPECT_NE(s.err.find(c.said), std::string::npos) << c.args << "\n" << s.err;
  EXPECT_EQ(read_file(f.path() / "taken.cmp"), "mine\r\n");
  EXPECT_FALSE(fs::exists(f.path() / "s.cmp"));
}

// --overwrite does not extend to the run's own input, as the third case shows. An empty file gives
// the same reason with or without --layout. The last case sets the exclude length above every
// series in ca533.rwl, so nothing is left to select.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectFailures,
    ::testing::Values(FailureCase{"select missing.rwl -o s.cmp", "missing.rwl: No such file or directory"},
                      FailureCase{"select ca533.rwl -o taken.cmp", "taken.cmp exists; --overwrite replaces it"},
                      FailureCase{"select ca533.rwl -o ca533.rwl --overwrite", "is an input file of this run"},
                      FailureCase{"select ca533.rwl -o s.cmp --report missing.txt", "missing.txt"},
                      FailureCase{"select words.txt -o s.cmp", "give --layout"},
                      FailureCase{"select empty.rwl -o s.cmp", "No series could be read from empty.rwl"},
                      FailureCase{"select empty.rwl -o s.cmp --layout compact", "No series could be read"},
                      FailureCase{"select ca533.rwl -o s.cmp --report ca533_other.txt", "Discrepancy"},
                      FailureCase{"select ca533.rwl -o s.cmp --log taken.cmp", "taken.cmp: File exists"},
                      FailureCase{"select ca533.rwl -o nowhere/s.cmp", "nowhere/s.cmp: No such file or directory"},
                      FailureCase{"select ca533.rwl -o s.cmp --exclude-length 1344",
                                  "No series was selected: every series is shorter than the exclude length of 1344 "
                                  "years"}));

// Names longer than the dialogue's fields, with blanks or points in folders,
// open the files they name, and the log goes beside the new file.
TEST(SelectNames, LongNamesAndFoldersWithPointsAreTakenWhole) {
  // The folder's name has blanks and a point, which would mislead code that looks for an extension
  // in the whole path.
  Folder f;
  const std::string folder = "a folder.with points/and a long name beyond forty characters";
  fs::create_directories(f.path() / folder);
  f.copy_in(test_data("ca533.rwl"), folder + "/ca 533.rwl");
  // The single quotes keep each path one argument in spite of its blanks.
  const Split s = run_split(f, "select '" + folder + "/ca 533.rwl' -o '" + folder + "/sel.cmp' --quiet");
  EXPECT_EQ(s.status, 0) << s.err;
  // The full set is compared, so a stray file fails as well as a missing one. The log's name is
  // the new file's with .cmp replaced by .LOG, and the companions add their endings to the log's
  // name.
  EXPECT_EQ(names_in(f.path() / folder),
            (std::set<std::string>{"ca 533.rwl", "sel.cmp", "sel.LOG", "sel.LOG.depth.csv", "sel.LOG.json",
                                   "sel.LOG.series.csv", "sel.LOG.series.svg", "sel.LOG.svg"}));
  // The stored selection from ca533 is the reference, since renaming the data file must not change
  // what is selected.
  EXPECT_TRUE(read_file(f.path() / folder / "sel.cmp") == read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
}

// Only the weights' proportions count: the default ones times 1e36, 1e38 or
// 1e-30 select what they select and log the same scores.
TEST(SelectWeights, HugeOrTinyWeightsOfTheSameProportionsSelectAlike) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  f.copy_in(test_data("ca533_report.txt"));
  const std::string options = "--report ca533_report.txt --quiet";
  // The run without weight options supplies the default result that the scaled runs are compared
  // with.
  ASSERT_EQ(run_split(f, "select ca533.rwl -o plain.cmp " + options).status, 0);
  // Cuts out the score table, from its heading to the next blank line, or to the end of the log if
  // there is none. The whole logs could not be equal because they name different new files.
  // Without the heading the result is empty.
  auto scores = [&f](const std::string& log) {
    const std::string text = read_file(f.path() / log);
    const std::size_t at = text.find("Sequence number and SCORE");
    return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n\r\n", at) - at);
  };
  // Two missing tables would compare equal, so the reference must not be empty.
  ASSERT_NE(scores("plain.LOG"), "");
  // Each scale is an exponent appended to a number's text: "1.5" and "e36" make 1.5e36. The files
  // are named by it too, such as we36.cmp and we36.LOG. The largest weight here, 1.5e38, is not
  // far below the single-precision limit of about 3.4e38.
  for (const char* scale : {"e36", "e38", "e-30"}) {
    const std::string s = scale;
    const Split run = run_split(f, "select ca533.rwl -o w" + s + ".cmp " + options + " --length-weight 1" + s +
                                       " --correlation-weight 1.5" + s + " --sensitivity-weight 0.5" + s);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_file(f.path() / ("w" + s + ".cmp")) == read_file(f.path() / "plain.cmp")) << s;
    EXPECT_EQ(scores("w" + s + ".LOG"), scores("plain.LOG")) << s;
  }
}

// A name is taken as given: blanks at its end belong to it.
TEST(SelectNames, BlanksAtTheEndOfADataNameAreKept) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"), "ca533.rwl  ");
  // A decoy with other data under the name without the blanks. If the blanks were trimmed, this
  // file would be opened and the selection would not match.
  f.copy_in(test_data("co021.rwl"), "ca533.rwl");
  const Split s = run_split(f, "select 'ca533.rwl  ' -o sel.cmp --quiet");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(read_file(f.path() / "sel.cmp") == read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  // The record, too, must give the name with both blanks.
  EXPECT_NE(read_file(f.path() / "sel.LOG.json").find("\"name\": \"ca533.rwl  \""), std::string::npos);
}

// Names near the longest a folder takes: the run works as long as its own
// outputs fit, whatever the temporary it writes first is called.
TEST(SelectNames, LongNamesWhoseOutputsFitWork) {
  Folder f;
  const std::string data = std::string(246, 'd') + ".rwl";    // 250 characters
  // The name's only point is its second character, so all the n's are the extension, and replacing
  // them gives the short s.LOG. Common file systems allow 255 bytes, which leaves four to spare
  // here.
  const std::string new_name = "s." + std::string(249, 'n');  // 251: its log is s.LOG
  f.copy_in(test_data("ca533.rwl"), data);
  const Split s = run_split(f, "select " + data + " -o " + new_name + " --quiet");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(read_file(f.path() / new_name) == read_file(e2e_path("expected/ca533sel/ca533sel.cmp")));
  // No name beginning with a point may remain, which is how a temporary left behind would show.
  for (const std::string& n : names_in(f.path())) EXPECT_NE(n[0], '.') << "left: " << n;
}

// A control character in a name is shown escaped: the log's lines stay
// whole.
TEST(SelectNames, ControlCharactersInANameAreShownEscapedInTheLog) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"), "ca\n533.rwl");
  // The shell's printf turns \n and \t into the real characters, and the double quotes keep each
  // result one argument. The doubled backslashes are for C++, so that the shell receives single
  // ones.
  const Split s = run_split(f, "select \"$(printf 'ca\\n533.rwl')\" -o \"$(printf 's\\t.cmp')\" --quiet");
  ASSERT_EQ(s.status, 0) << s.err;
  // The file's name on disk holds a real tab; only the text in the log is escaped.
  const std::string log = read_file(f.path() / "s\t.LOG");
  // The escape counts as two characters in the padding: ca\n533.rwl is 11 characters and 10
  // blanks, s\t.cmp is 7 and 14, so both fields are 21 wide.
  EXPECT_NE(log.find("\r\nOriginal file of series:     ca\\n533.rwl          \r\n"
                     "New file of selected series: s\\t.cmp              \r\n"
                     "Log file of program run:     s\\t.LOG              \r\n"),
            std::string::npos)
      << log.substr(0, 300);
  // The name appears a second time just before the time span, and that line must be escaped as
  // well.
  EXPECT_NE(log.find("\r\nNew file of selected series: s\\t.cmp              \r\nTime span"), std::string::npos);
}

// A new file named only by points and an extension keeps its log beside it
// under its own name, never the hidden ".LOG" every such run would share.
TEST(SelectNames, ANameOfPointsAndAnExtensionHasItsOwnLog) {
  Folder f;
  f.copy_in(test_data("ca533.rwl"));
  const Split s = run_split(f, "select ca533.rwl -o ..rwl --quiet");
  ASSERT_EQ(s.status, 0) << s.err;
  // Here .LOG is added to the whole name, unlike sel.cmp, whose extension is replaced to give
  // sel.LOG.
  EXPECT_TRUE(fs::exists(f.path() / "..rwl.LOG"));
  EXPECT_FALSE(fs::exists(f.path() / ".LOG"));
}

}  // namespace
}  // namespace velmar::e2e
