// Whole runs on files of the XML interchange layout: the same series as
// their measurement twin give the same new file and log; files the program
// cannot read are refused with one line and no new file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "datafiles/xml_reader.hpp"
#include "run_support.hpp"

namespace velmar::e2e {
namespace {

// The series of a NAME.values.csv fixture in the XML layout, each in its
// tree and core, values as whole numbers of the unit.
std::string as_xml(const std::string& values_csv, const std::string& unit, double per_mm) {
  std::ifstream in(test_data(values_csv));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tridas xmlns=\"http://www.tridas.org/1.2.2\">\n";
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream r(row);
    std::string id, first, last, values;
    std::getline(r, id, ',');
    std::getline(r, first, ',');
    std::getline(r, last, ',');
    std::getline(r, values);
    xml += "<element><title>" + id.substr(0, 5) + "</title><sample><title>" + id +
           "</title><radius><measurementSeries>\n<title>" + id + "</title><interpretation><firstYear suffix=\"AD\">" +
           first +
           "</firstYear></interpretation>\n<values><variable normalTridas=\"ring width\"/><unit normalTridas=\"" +
           unit + "\"/>\n";
    std::istringstream v(values);
    for (double x; v >> x;) xml += "<value value=\"" + std::to_string(std::llround(x * per_mm)) + "\"/>\n";
    xml += "</values></measurementSeries></radius></sample></element>\n";
  }
  return xml + "</tridas>\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct Twin {
  const char* name;
  const char* values_csv;
  const char* unit;
  double per_mm;
  const char* twin;  // the measurement file of the same series; the XML file takes its stem
};

class XmlTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(XmlTwins, GiveTheNewFileAndLogOfTheirMeasurementTwin) {
  if (!datafiles::xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout";
  const Twin& c = GetParam();
  const std::string twin = c.twin;
  const std::string xml = twin.substr(0, twin.size() - 4) + ".xml";  // a name of the same length
  Folder measured, exported;
  measured.copy_in(test_data(twin));
  write_file(exported.path() / xml, as_xml(c.values_csv, c.unit, c.per_mm));

  const Split m = run_split(measured, "select " + twin + " -o s.cmp --target 10 --quiet");
  ASSERT_EQ(m.status, 0) << m.err;
  for (const char* layout : {"", " --layout xml"}) {
    const Split x = run_split(exported, "select " + xml + " -o s.cmp --target 10 --quiet --overwrite" + layout);
    ASSERT_EQ(x.status, 0) << layout << "\n" << x.err;
    EXPECT_EQ(read_file(exported.path() / "s.cmp"), read_file(measured.path() / "s.cmp")) << layout;
    EXPECT_EQ(replaced(read_file(exported.path() / "s.LOG"), xml, twin), read_file(measured.path() / "s.LOG"))
        << layout;
    fs::remove(exported.path() / "s.LOG");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, XmlTwins,
    ::testing::Values(Twin{"hundredths", "ca533.values.csv", "1/100th millimetres", 100, "ca533.rwl"},
                      Twin{"micrometres", "co021.values.csv", "micrometres", 1000, "co021_thou.rwl"}),
    [](const auto& p) { return std::string(p.param.name); });

// The dialogue proposes the layout and, on an empty reply, reads it: the
// expected run of the measurement file, byte for byte but the file's name.
TEST(XmlDialogue, ProposesTheLayoutAndGivesTheExpectedRun) {
  if (!datafiles::xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout";
  Folder f;
  write_file(f.path() / "ca533.xml", as_xml("ca533.values.csv", "1/100th millimetres", 100));
  const fs::path expected = fs::path(VELMAR_SOURCE_DIR) / "tests/e2e/expected/ca533sel";
  const std::string replies = replaced(read_file(expected / "replies.txt"), "ca533.rwl", "ca533.xml");
  const Outcome r = f.run(replies);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("Format is XML interchange, correct?  <Y>/N =>"), std::string::npos) << r.screen;
  EXPECT_EQ(r.file("ca533sel.cmp"), read_file(expected / "ca533sel.cmp"));
  EXPECT_EQ(replaced(r.file("ca533sel.LOG"), "ca533.xml", "ca533.rwl"), read_file(expected / "ca533sel.LOG"));
}

// The XML layout names each series' tree and core (element, sample), which
// the figures by trees take before any identifier rule: its element titles
// (site and tree) group the series as --ids 3,2,1 groups the measurement
// file's identifiers, so the depth table is the same, whatever --ids the
// XML run is given.
TEST(XmlTrees, TheFilesTreesComeFirst) {
  if (!datafiles::xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout";
  Folder x, m;
  write_file(x.path() / "ca533.xml", as_xml("ca533.values.csv", "1/100th millimetres", 100));
  m.copy_in(test_data("ca533.rwl"));
  const Outcome by_file = x.run("", "select ca533.xml -o sel.cmp --quiet --ids 3,1,2 --target 10");
  const Outcome by_ids = m.run("", "select ca533.rwl -o sel.cmp --quiet --ids 3,2,1 --target 10");
  ASSERT_EQ(by_file.status, 0) << by_file.screen;
  ASSERT_EQ(by_ids.status, 0) << by_ids.screen;
  EXPECT_TRUE(by_file.file("sel.LOG.depth.csv") == by_ids.file("sel.LOG.depth.csv"));
  EXPECT_NE(by_file.file("sel.LOG.series.csv").find(",CAM03,CAM032\n"), std::string::npos)
      << by_file.file("sel.LOG.series.csv");
}

// select takes an XML file past 600 series whole, as any other layout; the
// closing tags after the last series are no text left unread.
TEST(XmlCapacity, SeriesAfterThe600thAreTakenBySelect) {
  if (!datafiles::xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout";
  for (const int n : {600, 601}) {
    std::string xml = "<?xml version=\"1.0\"?>\n<tridas>\n";
    for (int k = 1; k <= n; ++k)
      xml += "<measurementSeries><title>S" + std::to_string(k) + "</title><interpretation><firstYear>" +
             std::to_string(1000 + k) +
             "</firstYear></interpretation><values><unitless/><value value=\"1\"/>"
             "<value value=\"2\"/></values></measurementSeries>\n";
    xml += "</tridas>\n";
    Folder f;
    write_file(f.path() / "many.xml", xml);
    const Split s = run_split(f, "select many.xml -o s.cmp --quiet");
    EXPECT_EQ(s.status, 0) << s.err;
    const std::string log = read_file(f.path() / "s.LOG");
    EXPECT_EQ(log.find(">> Only the first"), std::string::npos) << n;
    EXPECT_NE(log.find(" years, " + std::to_string(n) + " series,"), std::string::npos) << log.substr(0, 1000);
    EXPECT_EQ(log.find("Reading stopped"), std::string::npos) << n;
  }
}

// What reading passed over is said on the screen and, right after the run
// header, in the log: a quiet run still has it in writing.
TEST(XmlWarnings, GoToTheScreenAndTheLog) {
  if (!datafiles::xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout";
  std::string xml = read_file(test_data("xml/Tridas1.xml"));
  const std::string first_year = "<firstYear suffix=\"BC\">1500</firstYear>";
  xml.replace(xml.find(first_year), first_year.size(), "");  // the series test2 is undated
  Folder f;
  write_file(f.path() / "t.xml", xml);
  const std::string said =
      ">> XML series test2 has no first year that can be read; it is not read\r\n"
      ">> XML series titles longer than 8 characters are cut to their first 8\r\n";
  const Outcome loud = f.run("", "select t.xml -o s.cmp --target 1");
  for (const char* line : {">> XML series test2 has no first year", ">> XML series titles longer than 8"})
    EXPECT_NE(loud.screen.find(line), std::string::npos) << loud.screen;
  const std::string log = read_file(f.path() / "s.LOG");
  EXPECT_NE(log.find("Log file of program run:     s.LOG               \r\n" + said), std::string::npos) << log;
}

// Files that cannot be read: one line that says why, status 1, no new file.
TEST(XmlRefusals, SayWhyAndWriteNothing) {
  struct Case {
    const char* file;
    std::string text;
    const char* layout;
    const char* said;  // with the layout built in
  };
  const std::string tridas = read_file(test_data("xml/Tridas1.xml"));
  const Case cases[] = {
      {"cut.xml", tridas.substr(0, tridas.size() / 2), "", "cut.xml is not well-formed XML: "},
      {"none.xml", "<?xml version=\"1.0\"?>\n<tridas><project><title>no series</title></project></tridas>\n", "",
       "No series could be read from none.xml"},
      {"undated.xml",
       "<?xml version=\"1.0\"?>\n<tridas><measurementSeries><title>U</title><values><unitless/>"
       "<value value=\"1\"/></values></measurementSeries></tridas>\n",
       "", "No series could be read from undated.xml"},
      {"words.txt", "no series here\nnor here\n", " --layout xml", "words.txt is not well-formed XML: "},
  };
  const bool built_in = datafiles::xml_layout_built_in();
  for (const Case& c : cases) {
    Folder f;
    write_file(f.path() / c.file, c.text);
    const Split s = run_split(f, std::string("select ") + c.file + " -o s.cmp" + c.layout);
    EXPECT_EQ(s.status, 1) << c.file << "\n" << s.out << s.err;
    const std::string said = built_in ? c.said : "build again with -DVELMAR_XML=ON";
    EXPECT_NE(s.err.find(said), std::string::npos) << c.file << "\n" << s.err;
    EXPECT_FALSE(fs::exists(f.path() / "s.cmp")) << c.file;
  }
}

}  // namespace
}  // namespace velmar::e2e
