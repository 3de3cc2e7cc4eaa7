// The XML interchange reader: the example files by year, what it takes from
// each series element, what it passes over, and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/dispatch.hpp"
#include "datafiles/format_dialog.hpp"
#include "datafiles/measurement_reader.hpp"
#include "datafiles/xml_reader.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::data_file;
using testing::TestConsole;
using testing::TestDiagnostics;
using testing::text_file;

// Runs read_xml over example files and over small documents put together from strings, and checks
// identifiers, first years, values in millimetres and messages. The helpers nest: values() makes a
// group, series() wraps it in an element and document() adds the root. read_every() then calls the
// reader until it reports no further series. A series that cannot be used is passed over with a
// message, while a broken document or an overlong series arrives as an exception. Tests that need
// the XML library skip themselves when it is not built in.
struct Read {
  SeriesRecord rec;
  std::vector<float> values;
  // With first_year -4, year 0 is index 4. A year before the first becomes a huge index after the
  // cast, so at() throws instead of reading outside the vector.
  float at(std::int32_t year) const { return values.at(static_cast<std::size_t>(year - rec.first_year)); }
};

// Collects series until a length below 1, with a limit of 1000 so that a reader that never ends
// cannot hang the test. The buffer counts from 1 and is reused between reads, so its values are
// copied into a vector that counts from 0.
std::vector<Read> read_every(console::LineFile& file, TestDiagnostics& diag, bool warn = true) {
  std::vector<Read> all;
  ValueBuffer values;
  for (int i = 0; i < 1000; ++i) {
    Read r;
    read_xml(diag, file, r.rec, values, warn);
    if (r.rec.length < 1) break;
    for (int k = 1; k <= r.rec.length; ++k) r.values.push_back(values[k]);
    all.push_back(std::move(r));
  }
  return all;
}

// A document of series elements in the layout's namespace.
std::string document(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<tridas xmlns=\"http://www.tridas.org/1.2.2\">\n" + body + "\n</tridas>\n";
}

// The arguments are pasted in unescaped, so first_year is a whole firstYear element, not a number,
// and an empty string leaves the interpretation without a year. The values argument may hold
// several groups one after another.
std::string series(const std::string& title, const std::string& first_year, const std::string& values,
                   const std::string& kind = "measurementSeries") {
  return "<" + kind + "><title>" + title + "</title><interpretation>" + first_year + "</interpretation>" + values +
         "</" + kind + ">";
}

// The unit is a complete element too. Values stay text so that a test can pass something that is
// not a number, and an empty list gives a group with a unit but no value.
std::string values(const std::string& unit, const std::vector<std::string>& v) {
  std::string out = "<values><variable normalTridas=\"ring width\"/>" + unit;
  for (const auto& x : v) out += "<value value=\"" + x + "\"/>";
  return out + "</values>";
}

// In this unit a written 12 is read as 0.12 mm.
const std::string kHundredths = "<unit normalTridas=\"1/100th millimetres\"/>";

// A macro rather than a function because GTEST_SKIP returns from the function it stands in: inside
// a helper it would leave only the helper, and the test would go on.
#define REQUIRE_XML() \
  if (!xml_layout_built_in()) GTEST_SKIP() << "built without the XML layout"

TEST(XmlReader, ExampleFileByYear) {
  REQUIRE_XML();
  TestDiagnostics diag;
  auto f = data_file("xml/Tridas1.xml");
  ASSERT_TRUE(f);
  const std::vector<Read> all = read_every(*f, diag);
  ASSERT_EQ(all.size(), 3u);

  // 5 BC is year -4: 50 rings in hundredths, 10 to 500, up to AD 45.
  EXPECT_EQ(all[0].rec.id, "C-TWT-65");
  EXPECT_EQ(all[0].rec.first_year, -4);
  EXPECT_EQ(all[0].rec.length, 50);
  // The widths grow by 0.10 a year, so a shift by one year shows at once: year 0 is the fifth ring
  // with 0.50, year 1 the sixth with 0.60, and year 45 = -4 + 49 the fiftieth with 5.00. Year 0 is
  // counted like the others.
  EXPECT_FLOAT_EQ(all[0].at(-4), 0.10f);
  EXPECT_FLOAT_EQ(all[0].at(0), 0.50f);
  EXPECT_FLOAT_EQ(all[0].at(1), 0.60f);
  EXPECT_FLOAT_EQ(all[0].at(45), 5.00f);
  EXPECT_EQ(all[0].rec.tree, "C-TWT-65");
  // The core name keeps its ten characters; the limit of eight applies to the identifier.
  EXPECT_EQ(all[0].rec.core, "C-TWT-65-B");

  // Short titles are filled with blanks to eight characters.
  EXPECT_EQ(all[1].rec.id, "test2   ");
  EXPECT_EQ(all[1].rec.first_year, -1499);
  EXPECT_EQ(all[1].values, (std::vector<float>{0.54f, 1.11f, 0.71f, 0.40f, 0.56f}));

  // Micrometres: 999 is a ring of 0.999 mm, no marker in this layout.
  EXPECT_EQ(all[2].rec.first_year, 1500);
  EXPECT_FLOAT_EQ(all[2].at(1500), 0.540f);
  EXPECT_FLOAT_EQ(all[2].at(1501), 0.999f);
  EXPECT_FLOAT_EQ(all[2].at(1504), 0.560f);

  // Comparing the whole text also proves that the message comes once for the file, since a second
  // one would add a line.
  EXPECT_EQ(diag.out, ">> XML series titles longer than 8 characters are cut to their first 8");
}

TEST(XmlReader, ZeroRingsStayZero) {
  REQUIRE_XML();
  TestDiagnostics diag;
  auto f = data_file("xml/ZeroRing.xml");
  ASSERT_TRUE(f);
  const std::vector<Read> all = read_every(*f, diag);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].rec.first_year, -499);
  EXPECT_EQ(all[0].rec.length, 25);
  // Compared exactly: a missing ring must be 0 itself, not a small number or a marker. The 25
  // years run from -499 to -475, so the three zeros lie inside the series.
  for (int year : {-496, -488, -480}) EXPECT_EQ(all[0].at(year), 0.0f) << year;
  EXPECT_FLOAT_EQ(all[0].at(-499), 0.54f);
  EXPECT_FLOAT_EQ(all[0].at(-475), 0.56f);
}

// What one series element gives: first year, unit, identifier, values.
struct Element {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  std::string body;
  // Written without padding; the test fills it to eight characters before comparing.
  const char* id;
  std::int32_t first;
  std::vector<float> values;
};

class Elements : public ::testing::TestWithParam<Element> {};

TEST_P(Elements, Read) {
  REQUIRE_XML();
  const Element& c = GetParam();
  TestDiagnostics diag;
  auto f = text_file(document(c.body));
  const std::vector<Read> all = read_every(*f, diag);
  // On failure the reader's own messages are printed, which tell why a series was passed over.
  ASSERT_EQ(all.size(), 1u) << diag.out;
  EXPECT_EQ(all[0].rec.id, console::fixed(c.id, 8));
  EXPECT_EQ(all[0].rec.first_year, c.first);
  ASSERT_EQ(all[0].values.size(), c.values.size());
  for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(all[0].values[i], c.values[i]) << i;
}

// Years become one count with a year 0: n BC is 1 - n, so 1 BC gives 0, and 100 BP is 1950 - 100 =
// 1850. Widths are divided by the unit's parts of a millimetre: 1234 micrometres give 1.234 and 10
// fiftieths give 0.2. A unitless group is not scaled.
INSTANTIATE_TEST_SUITE_P(
    XmlReader, Elements,
    ::testing::Values(
        Element{"YearWithoutSuffixIsAD",
                series("A", "<firstYear>1950</firstYear>", values(kHundredths, {"12"})),
                "A",
                1950,
                {0.12f}},
        Element{"OneBCIsYearZero",
                series("A", "<firstYear suffix=\"BC\">1</firstYear>", values(kHundredths, {"1", "2"})),
                "A",
                0,
                {0.01f, 0.02f}},
        Element{"BeforePresent",
                series("A", "<firstYear suffix=\"BP\">100</firstYear>", values(kHundredths, {"5"})),
                "A",
                1850,
                {0.05f}},
        Element{"Micrometres",
                series("A", "<firstYear>1</firstYear>", values("<unit normalTridas=\"micrometres\"/>", {"1234", "0"})),
                "A",
                1,
                {1.234f, 0.0f}},
        Element{"UnitAsText",
                series("A", "<firstYear>1</firstYear>", values("<unit>1/50th millimetres</unit>", {"10"})),
                "A",
                1,
                {0.2f}},
        Element{"Millimetres",
                series("A", "<firstYear>1</firstYear>", values("<unit normalTridas=\"millimetres\"/>", {"1.5"})),
                "A",
                1,
                {1.5f}},
        // indices of a chronology stay as written
        Element{
            "DerivedUnitless",
            series("CHRON", "<firstYear>1700</firstYear>", values("<unitless/>", {"0.987", "1.012"}), "derivedSeries"),
            "CHRON",
            1700,
            {0.987f, 1.012f}},
        Element{"IdentifierWithoutTitle",
                "<measurementSeries><identifier domain=\"x\">ABC01</identifier><interpretation><firstYear>1"
                "</firstYear></interpretation>" +
                    values(kHundredths, {"7"}) + "</measurementSeries>",
                "ABC01",
                1,
                {0.07f}},
        Element{"NamespacePrefix",
                "<t:measurementSeries xmlns:t=\"http://www.tridas.org/1.2.2\"><t:title>P</t:title><t:interpretation>"
                "<t:firstYear>3</t:firstYear></t:interpretation><t:values><t:unit normalTridas=\"1/100th "
                "millimetres\"/><t:value value=\"9\"/></t:values></t:measurementSeries>",
                "P",
                3,
                {0.09f}},
        // of several groups of values the ring widths are the series
        Element{"RingWidthAmongGroups",
                series("A", "<firstYear>1</firstYear>",
                       "<values><variable normalTridas=\"earlywood width\"/>" + kHundredths +
                           "<value value=\"1\"/></values>" + values(kHundredths, {"30", "40"})),
                "A",
                1,
                {0.30f, 0.40f}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(XmlReader, SeriesThatCannotBePlacedArePassedOverWithALine) {
  REQUIRE_XML();
  const std::string year = "<firstYear>1900</firstYear>";
  TestDiagnostics diag;
  auto f = text_file(document(series("NOYEAR", "", values(kHundredths, {"1"})) +
                              series("FURLONG", year, values("<unit normalTridas=\"furlongs\"/>", {"1"})) +
                              series("TEXT", year, values(kHundredths, {"1", "x"})) +
                              series("EMPTY", year, values(kHundredths, {})) +
                              series("GOOD", year, values(kHundredths, {"25"}))));
  const std::vector<Read> all = read_every(*f, diag);
  // The good series stands last on purpose. The reader must go past the four bad ones within one
  // call, because a length below 1 for any of them would end read_every() before it.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].rec.id, "GOOD    ");
  EXPECT_EQ(diag.out,
            ">> XML series NOYEAR has no first year that can be read; it is not read\n"
            ">> XML series FURLONG is in the unit 'furlongs', which is not known; it is not read\n"
            ">> XML series TEXT has a value 2 ('x') that is not a number; it is not read\n"
            ">> XML series EMPTY has no values; it is not read");

  // Only the pass that warns says so.
  TestDiagnostics quiet;
  // The first pass left the file at its end. The second must pass over the same four series, since
  // turning warnings off changes what is said and not what is read.
  f->rewind();
  EXPECT_EQ(read_every(*f, quiet, false).size(), 1u);
  EXPECT_EQ(quiet.out, "");
}

TEST(XmlReader, RewindReadsAgainAndAPlaceLeadsToItsSeries) {
  REQUIRE_XML();
  TestDiagnostics diag;
  auto f = data_file("xml/Tridas1.xml");
  ASSERT_TRUE(f);
  std::vector<SeriesPlace> places;
  ValueBuffer values;
  for (;;) {
    // Taken before the read, so each place leads to the series that the next call returns. The
    // fourth is the place after the last series, where the read gives length 0 and ends the loop.
    places.push_back(place_of(*f));
    SeriesRecord rec;
    read_xml(diag, *f, rec, values, false);
    if (rec.length < 1) break;
  }
  ASSERT_EQ(places.size(), 4u);
  EXPECT_FALSE(f->more_text_follows()) << "after the last series the file is at its end";

  f->rewind();
  EXPECT_EQ(read_every(*f, diag).size(), 3u);

  // The copy pass goes straight to a selected series.
  const std::int32_t first_years[] = {-4, -1499, 1500};
  // The order jumps back as well as forward, so a place has to work wherever the file stands.
  for (int k : {2, 0, 1}) {
    go_to_place(*f, places[static_cast<std::size_t>(k)]);
    SeriesRecord rec;
    read_xml(diag, *f, rec, values, false);
    EXPECT_EQ(rec.first_year, first_years[k]) << k;
  }
}

TEST(XmlReader, MoreValuesThanTheProgramHoldsStopTheRun) {
  REQUIRE_XML();
  TestDiagnostics diag;
  auto f = text_file(document(
      series("LONG", "<firstYear>1</firstYear>", values(kHundredths, std::vector<std::string>(kMaxValues + 1, "1")))));
  ValueBuffer v;
  SeriesRecord rec;
  try {
    read_xml(diag, *f, rec, v, true);
    FAIL() << "read a series past the value buffer";
  } catch (const console::Stop& s) {
    EXPECT_NE(s.message.find("Series LONG has more than 4096 values"), std::string::npos) << s.message;
  }
}

TEST(XmlReader, RefusesWhatIsNotWellFormed) {
  REQUIRE_XML();
  TestDiagnostics diag;
  // The cases are elements left open, a declaration without a root, and bytes that are no markup.
  // The handler is inside the loop and ADD_FAILURE does not return, so one text wrongly accepted
  // does not hide the others.
  for (const char* text :
       {"<?xml version=\"1.0\"?>\n<tridas><measurementSeries>", "<?xml version=\"1.0\"?>\n", "\x01\x02<<>>"}) {
    auto f = text_file(text);
    ValueBuffer v;
    SeriesRecord rec;
    try {
      read_xml(diag, *f, rec, v, true);
      // An empty document is well-formed only with its root; none gives none.
      ADD_FAILURE() << "read " << text;
    } catch (const console::Failure& e) {
      EXPECT_NE(e.message.find(" >> the data file is not well-formed XML: "), std::string::npos) << e.message;
    }
  }
}

TEST(XmlReader, WithoutTheLibraryTheLayoutIsRefusedWithHowToBuildIt) {
  // The opposite condition to REQUIRE_XML: this test runs just in the builds where the reading
  // tests skip.
  if (xml_layout_built_in()) GTEST_SKIP() << "built with the XML layout";
  TestDiagnostics diag;
  auto f = data_file("xml/Tridas1.xml");
  ASSERT_TRUE(f);
  ValueBuffer v;
  SeriesRecord rec;
  try {
    read_xml(diag, *f, rec, v, true);
    FAIL() << "read without the library";
  } catch (const console::Failure& e) {
    EXPECT_EQ(e.message, xml_not_built_in());
    EXPECT_NE(e.message.find("libpugixml-dev"), std::string::npos);
    EXPECT_NE(e.message.find("-DVELMAR_XML=ON"), std::string::npos);
  }
}

TEST(XmlReader, Identification) {
  struct Case {
    std::string text;
    bool xml;
  };
  // A declaration is enough by itself, also after a byte order mark. Without one the root decides:
  // tridas is accepted with blanks or a prefix before it, but project needs the layout's
  // namespace, because other formats may use that name.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", true},
      {"  \n<tridas xmlns=\"http://www.tridas.org/1.2.2\">", true},
      {"<project xmlns=\"http://www.tridas.org/1.2.2\">\n<title>x</title>", true},
      {"<t:tridas xmlns:t=\"x\">", true},
      {"<html><body>", false},
      {"<project><title>not the layout</title>", false},
      {"       3=N    1950=I ABC1                                          -2(26F3.0)~", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_xml(c.text), c.xml) << c.text;

  // The dialogue proposes it from the first lines, with or without the library.
  TestConsole t;
  auto f = data_file("xml/ZeroRing.xml");
  ASSERT_TRUE(f);
  EXPECT_EQ(FMTID(t.con, *f), code::Xml);
  // Looking at the first lines must leave the file at its start, or the reader chosen afterwards
  // would miss them.
  EXPECT_EQ(f->line_number(), 0);
}

TEST(XmlReader, TheDispatcherReadsByTheCode) {
  REQUIRE_XML();
  TestConsole t;
  t.con.unit(1).file = data_file("xml/ZeroRing.xml");
  t.con.unit(1).format_code = code::Xml;
  SeriesRecord rec;
  ValueBuffer v;
  read_unit_series(t.con, 1, rec, v);
  EXPECT_EQ(rec.length, 25);
  // The same record is passed again, so the reader has to reset it: the length goes from 25 to 0
  // and the identifier to eight blanks.
  read_unit_series(t.con, 1, rec, v);
  EXPECT_EQ(rec.length, 0);
  EXPECT_EQ(rec.id, "        ");
}

}  // namespace
}  // namespace velmar::datafiles
