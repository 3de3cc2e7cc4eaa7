// Whole runs on files of the layouts read beyond the three of old: the
// archive's template files give their measurement twin's new file, and a
// file of no layout, or forced into one its lines do not follow, is refused.
#include <gtest/gtest.h>

#include "run_support.hpp"

namespace velmar::e2e {
namespace {

class TemplateTwinRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(TemplateTwinRuns, WriteTheTwinsNewFileByteForByte) {
  const std::string& name = GetParam();
  Folder f;
  f.copy_in(test_data("itrdb/noaa/" + name + "-rwl-noaa.txt"), "t.txt");
  f.copy_in(test_data("itrdb/" + name + ".rwl"), "m.rwl");
  const Split t = run_split(f, "select t.txt -o t.cmp --target 8");
  const Split m = run_split(f, "select m.rwl -o m.cmp --target 8");
  ASSERT_EQ(t.status, 0) << t.err;
  ASSERT_EQ(m.status, 0) << m.err;
  ASSERT_TRUE(fs::exists(f.path() / "t.cmp")) << t.out;
  EXPECT_TRUE(read_file(f.path() / "t.cmp") == read_file(f.path() / "m.cmp")) << name;
  EXPECT_NE(read_file(f.path() / "t.LOG.json").find("\"layout\": \"template\""), std::string::npos);
  // Written back in the measurement layout, at the precision each was read.
  ASSERT_EQ(run_split(f, "select t.txt -o t.rwl --target 8 --output-layout measurement").status, 0);
  ASSERT_EQ(run_split(f, "select m.rwl -o m2.rwl --target 8 --output-layout measurement").status, 0);
  EXPECT_TRUE(read_file(f.path() / "t.rwl") == read_file(f.path() / "m2.rwl")) << name;
}

// Every site whose series all equal their twin's (the others: the readers'
// tests): hundredths and thousandths, whole numbers with an end marker kept
// as a value, names with blanks, years below -999.
INSTANTIATE_TEST_SUITE_P(Archive, TemplateTwinRuns,
                         ::testing::Values("alge001", "az621", "bgd002", "brit039", "cana7rw", "mar048", "mong004",
                                           "mong007e", "morc014", "nepa001", "newz052", "russ040i", "turk033",
                                           "ut567"));

// select takes every series of a table past 600, as of a measurement file;
// its lines longer than a record limit what is read, and say so.
TEST(TemplateCapacity, EverySeriesReadAndWhatIsNotRead) {
  Folder f;
  f.copy_in(test_data("itrdb/noaa/fran10-rwl-noaa.txt"), "t.txt");
  const Split t = run_split(f, "select t.txt -o t.cmp");
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string log = read_file(f.path() / "t.LOG");
  EXPECT_EQ(log.find(">> Only the first"), std::string::npos) << log;
  EXPECT_NE(log.find(" years, 876 series,"), std::string::npos) << log.substr(0, 1500);
  EXPECT_NE(log.find(">> Lines longer than 8192 characters: only the first 876 series of the table are read\r\n"),
            std::string::npos);
}

struct Refusal {
  const char* what;
  const char* args;
  const char* said;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, OneClearLineStatusOneAndNoNewFile) {
  const Refusal& c = GetParam();
  Folder f;
  f.copy_in(test_data("heidelberg/minimal.fh"), "h.fh");
  f.copy_in(test_data("columns/matrix.csv"), "c.csv");
  f.copy_in(test_data("xml/Tridas1.xml"), "x.xml");
  f.copy_in(test_data("itrdb/noaa/ut567-rwl-noaa.txt"), "t.txt");
  std::string junk;
  for (int i = 0; i < 2000; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  write_file(f.path() / "junk.bin", junk);
  write_file(f.path() / "empty.csv", "year,A,B\r\n");
  write_file(f.path() / "noyear.csv", "name,A,B\r\n1900,1,2\r\n1901,2,3\r\n");
  const Split r = run_split(f, std::string("select ") + c.args + " -o s.cmp");
  EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
  EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << "\n" << r.err;
  EXPECT_FALSE(fs::exists(f.path() / "s.cmp")) << c.what;
  const bool scanned = r.out.find("series in file") != std::string::npos;
  EXPECT_TRUE(!scanned || r.out.find("    0 series in file") != std::string::npos)
      << c.what << ": series of header text";
}

// The end of the list of layouts read (xml stands before them where it is built in).
constexpr const char* kRead = "heidelberg, template, csv)";

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(Refusal{"Heidelberg forced", "h.fh --layout measurement",
                              "h.fh does not follow the measurement layout (its lines are heidelberg)"},
                      Refusal{"CSV forced", "c.csv --layout measurement",
                              "c.csv does not follow the measurement layout (its lines are csv)"},
                      Refusal{"XML forced", "x.xml --layout measurement",
                              "x.xml does not follow the measurement layout (its lines are xml)"},
                      Refusal{"template forced", "t.txt --layout measurement",
                              "t.txt does not follow the measurement layout (its lines are template)"},
                      Refusal{"Heidelberg forced into the index layout", "h.fh --layout index", kRead},
                      Refusal{"binary junk", "junk.bin", "The layout of junk.bin is not recognised"},
                      Refusal{"binary junk forced", "junk.bin --layout measurement",
                              "junk.bin does not follow the measurement layout"},
                      Refusal{"binary junk forced into the compact layout", "junk.bin --layout compact", kRead},
                      Refusal{"an empty table", "empty.csv", "No series could be read from empty.csv"},
                      Refusal{"a table without a year column", "noyear.csv --layout csv",
                              "not a column table: its first column is not a year column"}),
    [](const auto& p) {
      std::string n = p.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The dialogue proposes the layout its first lines show.
TEST(LayoutProposal, TheDialogueAsksAboutTheLayoutItSees) {
  struct Case {
    const char* fixture;
    const char* question;
  };
  for (const Case c :
       {Case{"heidelberg/treeno.FH", "Format is Heidelberg, correct?  <Y>/N"},
        Case{"columns/matrix.csv", "Format is Column table (CSV or tab-separated), correct?  <Y>/N"},
        Case{"itrdb/noaa/ut567-rwl-noaa.txt", "Format is Archive template (column table), correct?  <Y>/N"}}) {
    Folder f;
    f.copy_in(test_data(c.fixture), "data.txt");
    const Outcome r = f.run("\ndata.txt\n\n\nSEL.CMP\n\n\n\n\n\n\n\n");
    EXPECT_NE(r.screen.find(c.question), std::string::npos) << c.fixture << "\n" << r.screen;
    EXPECT_NE(r.screen.find("series in file"), std::string::npos) << c.fixture;
  }
}

// Declined, and another layout chosen at the menu: the lines of a layout
// told by its lines are never read as another; the proposal comes again.
TEST(LayoutProposal, AnotherLayoutAtTheMenuIsRefused) {
  Folder f;
  f.copy_in(test_data("heidelberg/treeno.FH"), "data.txt");
  const Outcome r = f.run("\ndata.txt\nn\nm\n\n\nSEL.CMP\n\n\n\n\n\n\n\n");
  EXPECT_NE(r.screen.find(" >> The lines of this file are in the layout heidelberg; it cannot be read as another"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("    1 series in file"), std::string::npos) << r.screen;
  EXPECT_EQ(r.file("SEL.LOG").find("DateEnd="), std::string::npos) << "no series named after header text";
  EXPECT_NE(r.file("SEL.LOG.series.csv").find(",271017,"), std::string::npos);
}

}  // namespace
}  // namespace velmar::e2e
