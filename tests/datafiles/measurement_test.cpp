// The measurement layout as archive files write it: missing rings, 999 in
// thousandths, another identifier, lines placed by their year, tabs; and
// the cases these rules leave as the layout reads them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "datafiles/readers.hpp"
#include "format/layout.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::lines;
using testing::read_all;
using testing::Series;
using testing::TestDiagnostics;
using testing::text_file;

// INT_MIN lies outside what six columns can hold, so it cannot be mistaken for a marker or a value
// of a case.
constexpr int kBlank = INT_MIN;  // a field of six blanks

// A data line: identifier in columns 1-8, year in 9-12, 6-column fields.
std::string mr(std::string_view id, int year, const std::vector<int>& fields) {
  // mr("A", 1600, {100, -999}) gives "A       1600   100  -999". Fields not listed are not padded,
  // so the line simply ends early.
  std::string line = console::fixed(id, 8) + console::format_int(year, 4);
  for (int f : fields) line += f == kBlank ? std::string(6, ' ') : console::format_int(f, 6);
  return line;
}

// A line of a year below -999: the year's minus takes column 8 from the identifier.
std::string cut_id(std::string_view id, int year, const std::vector<int>& fields) {
  // Seven columns of identifier and five of year again make twelve, so the fields stay in their
  // columns: "ABCDEFG-1001   100". substr(12) takes just the fields from a line made by mr.
  return console::fixed(id, 7) + console::format_int(year, 5) + mr("", 0, fields).substr(12);
}

// With step 0 the values repeat: run(100, 10, 0) is a full decade of 100, and run(100, 10, 100)
// goes from 100 to 1000.
std::vector<int> run(int from, int count, int step = 1) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(from + i * step);
  return v;
}

struct Want {
  // Written without padding; the test brings it to 8 characters before comparing.
  std::string id;
  int first;
  std::vector<float> values;
};

// What the tally must hold for one kind. Lines count from 1 in the file, and first_line is the
// earliest line concerned.
struct Noted {
  Mended kind;
  long count;
  long first_line;
};

struct RuleCase {
  // Used as the test's name, so only letters, digits and underscores, and no name twice within one
  // instantiation.
  const char* name;
  std::vector<std::string> file;
  std::vector<Want> series;
  std::vector<Noted> noted;  // every kind not named here stays at 0
};

testing::Reader measurement(MendedTally& tally) {
  // The tally is captured by reference and has to outlive the reader. All calls for one file add
  // to the same tally, so its counts are those of the whole file.
  return [&tally](auto& diag, auto& file, auto& rec, auto& values) {
    TRRW(diag, file, rec, values, DecadeLayout::Measurement, &tally);
  };
}

class MeasurementRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MeasurementRules, ReadAsTheyMean) {
  const RuleCase& c = GetParam();
  TestDiagnostics t;
  MendedTally tally;
  auto f = text_file(lines(c.file));
  const std::vector<Series> got = read_all(t, *f, measurement(tally));
  // This size check and the one on the values are fatal because the loops index both lists
  // together.
  ASSERT_EQ(got.size(), c.series.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("series " + std::to_string(i + 1));
    EXPECT_EQ(got[i].id, console::fixed(c.series[i].id, 8));
    EXPECT_EQ(got[i].first, c.series[i].first);
    ASSERT_EQ(got[i].values.size(), c.series[i].values.size());
    // Equal to within a few units in the last place, since the read values come from a division or
    // a scaling of whole numbers.
    for (std::size_t k = 0; k < got[i].values.size(); ++k)
      EXPECT_FLOAT_EQ(got[i].values[k], c.series[i].values[k]) << "value " << k + 1;
  }
  for (int k = 0; k < kMendedKinds; ++k) {
    Noted want{static_cast<Mended>(k), 0, 0};
    for (const Noted& n : c.noted)
      if (n.kind == want.kind) want = n;
    EXPECT_EQ(tally.kinds[static_cast<std::size_t>(k)].count, want.count) << "kind " << k;
    EXPECT_EQ(tally.kinds[static_cast<std::size_t>(k)].first_line, want.first_line) << "kind " << k;
  }
  // What was mended goes to the tally alone; the diagnostics have to stay silent in every case.
  EXPECT_EQ(t.out, "");
}

// Ten values 1.00, 2.00, ... in hundredths.
std::vector<float> ones_to(int n, float step = 1.0f, float from = 1.0f) {
  // Gives n values, not always ten: ones_to(11) runs from 1 to 11, which matches run(100, 10, 100)
  // followed by a field of 1100.
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(from + step * static_cast<float>(i));
  return v;
}

// A marker is a missing ring only if the series goes on after it. In BlanksAfterAMarkerThatGoesOn
// the line at 1610 carries on, so the marker at 1602 and the seven blank fields after it make
// eight missing years, 1602 to 1609. With another identifier on the next line the same marker ends
// the series at 1601 and nothing is counted.
INSTANTIATE_TEST_SUITE_P(
    MissingRings, MeasurementRules,
    ::testing::Values(
        RuleCase{"LaterMarkerOnTheLine",
                 {mr("A", 1600, {100, -999, 200, 300, -999, 400, 500, 600, 700, 800}), mr("A", 1610, {900, 999})},
                 {{"A", 1600, {1, 0, 2, 3, 0, 4, 5, 6, 7, 8, 9}}},
                 {{Mended::MissingRing, 2, 1}}},
        RuleCase{"BlanksAfterAMarkerThatGoesOn",
                 {mr("A", 1600, {100, 200, -999}), mr("A", 1610, {300, 999})},
                 {{"A", 1600, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3}}},
                 {{Mended::MissingRing, 8, 1}}},
        RuleCase{"LineStartingWithMarkersInsideTheSeries",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1610, {-999, -999, 300, 300, 300, 300, 300, 300, 300, 300}),
                  mr("A", 1620, {400, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The two markers that open the second line stand for 1610 and 1611, the
                     // eight values of 3 reach 1619, and the 4 is 1620.
                     v.insert(v.end(), {0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 4});
                     return v;
                   }()}},
                 {{Mended::MissingRing, 2, 2}}},
        RuleCase{"GoesOnUnderTheIdentifierCutByAYearBelowMinus999",
                 {cut_id("ABCDEFGH", -1001, {100}), cut_id("ABCDEFGH", -1000, {200, 200, 200, 200, 200, 200, 200, 200, 200, -999}),
                  mr("ABCDEFGH", -990, {300, 999})},
                 {{"ABCDEFG", -1001, {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 3}}},
                 {{Mended::MissingRing, 1, 2}}},
        RuleCase{"TwoAdjacentMarkers",
                 {mr("A", 1600, {100, -999, -999, 200, 200, 200, 200, 200, 200, 200}), mr("A", 1610, {300, 999})},
                 {{"A", 1600, {1, 0, 0, 2, 2, 2, 2, 2, 2, 2, 3}}},
                 {{Mended::MissingRing, 2, 1}}},
        // The second of two adjacent markers is judged on its own: no value follows it to a marker.
        RuleCase{"AdjacentMarkersWhereTheSecondEnds",
                 {mr("A", 1600, {100, -999, 200, -999, -999, 300}), mr("B", 1600, {400, 999})},
                 {{"A", 1600, {1, 0, 2}}, {"B", 1600, {4}}},
                 {{Mended::MissingRing, 1, 1}}},
        // In hundredths the marker 999 stands for no value, never 9.99.
        RuleCase{"NineNineNineInsideAHundredthsSeries",
                 {mr("A", 1600, {100, 999, 200, 200, 200, 200, 200, 200, 200, 200}), mr("A", 1610, {300, 999})},
                 {{"A", 1600, {1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 3}}},
                 {{Mended::MissingRing, 1, 1}}},
        // Years are told in year order, the lines they came from are not.
        RuleCase{"FirstLineOfAMissingRingIsTheEarliestInTheFile",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1620, {300, -999, 300, 300, 300, 300, 300, 300, 300, 300}),
                  mr("A", 1630, run(400, 10, 0)), mr("A", 1610, {200, -999, 200, 200, 200, 200, 200, 200, 200, 200}),
                  mr("A", 1640, {500, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // In year order the decade of 2 comes first, though its line is the fourth in
                     // the file and that of 3 the second. The missing ring of 1621 thus has the
                     // earlier line, and the tally must say 2 and not 4.
                     for (float x : {2.0f, 3.0f}) {
                       v.push_back(x);
                       v.push_back(0);
                       v.insert(v.end(), 8, x);
                     }
                     // The full decade from 1630, then the single value of 1640 before the end
                     // marker.
                     v.insert(v.end(), 10, 4.0f);
                     v.push_back(5);
                     return v;
                   }()}},
                 {{Mended::MissingRing, 2, 2}, {Mended::OutOfOrder, 2, 2}}},
        RuleCase{"NoSeriesStartsWithMissingRings",
                 {mr("A", 1600, {-999, -999, 100, 200, 300, 400, 500, 600, 700, 800}), mr("A", 1610, {900, 999})},
                 {{"A", 1602, ones_to(9)}},
                 {}},
        RuleCase{"NoSeriesEndsWithMissingRings",
                 {mr("A", 1600, run(100, 10, 100)), mr("A", 1610, {-999}), mr("A", 1620, {999})},
                 {{"A", 1600, ones_to(10)}},
                 {}},
        RuleCase{"OnlyMissingRingsIsNoSeries",
                 {mr("A", 1600, {-999}), mr("A", 1610, {999}), mr("B", 1600, {100, 999})},
                 {{"B", 1600, {1}}},
                 {}},
        // Left as the layout reads them.
        RuleCase{"MarkerBlanksAndAnotherIdentifierEnd",
                 {mr("A", 1600, {100, 200, -999}), mr("B", 1600, {300, 999})},
                 {{"A", 1600, {1, 2}}, {"B", 1600, {3}}},
                 {}},
        RuleCase{"ValuesAfterAnEndingMarkerAreIgnored",
                 {mr("A", 1600, {100, -999, 200}), mr("B", 1600, {300, 999})},
                 {{"A", 1600, {1}}, {"B", 1600, {3}}},
                 {}},
        RuleCase{"SameIdentifierAfterAGapEnds",
                 {mr("A", 1600, {100, 999}), mr("A", 1650, {300, 999})},
                 {{"A", 1600, {1}}, {"A", 1650, {3}}},
                 {}},
        RuleCase{"MarkerFirstOnTheFirstLineEndsTheFile",
                 {mr("A", 1600, {999}), mr("B", 1600, {300, 999})},
                 {},
                 {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The closing marker sets the scale of the whole series: after -9999 a 1234 is 1.234 mm, after 999
// a 100 is 1.00 mm. A 999 inside a series that closes with -9999 is therefore the value 0.999 and
// is counted, while in a series that closes with 999 it stands for no value.
INSTANTIATE_TEST_SUITE_P(
    Thousandths, MeasurementRules,
    ::testing::Values(
        RuleCase{"NineNineNineBeforeMinusNineNineNineNine",
                 {mr("A", 1600, {100, 999, 200, -9999})},
                 {{"A", 1600, {0.1f, 0.999f, 0.2f}}},
                 {{Mended::Thousandths999, 1, 1}}},
        RuleCase{"NineNineNineInASeriesEndingInThousandths",
                 {mr("A", 1600, {100, 999, 200, 200, 200, 200, 200, 200, 200, 200}), mr("A", 1610, {300, -9999})},
                 {{"A", 1600, {0.1f, 0.999f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f}}},
                 {{Mended::Thousandths999, 1, 1}}},
        // Left alone: 999 then a new identifier ends in hundredths; -9999 at the end.
        RuleCase{"NineNineNineThenANewIdentifier",
                 {mr("A", 1600, {100, 200, 999}), mr("B", 1600, {300, -9999})},
                 {{"A", 1600, {1, 2}}, {"B", 1600, {0.3f}}},
                 {}},
        RuleCase{"MinusNineNineNineNineAtTheEnd", {mr("A", 1600, {1234, -9999})}, {{"A", 1600, {1.234f}}}, {}},
        // A marker is no value between markers: the -9999 ends A, the 999 after it is ignored.
        RuleCase{"NineNineNineRightAfterMinusNineNineNineNine",
                 {mr("A", 1600, {100, -9999, 999}), mr("B", 1600, {300, 999})},
                 {{"A", 1600, {0.1f}}, {"B", 1600, {3}}},
                 {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A series ended by another identifier has no marker to tell its scale. It takes that of the next
// marker, or of the one before if none follows: B's 2000 gives 2 after A's -9999. C, ended by the
// file, gives 30 for 3000. The tally names the line of the new identifier, and a series that ends
// with the file is not counted.
INSTANTIATE_TEST_SUITE_P(AnotherIdentifier, MeasurementRules,
                         ::testing::Values(RuleCase{"EndsTheSeriesAndStartsTheNext",
                                                    {mr("A", 1600, run(100, 10, 100)), mr("B", 1600, {300, 999})},
                                                    {{"A", 1600, ones_to(10)}, {"B", 1600, {3}}},
                                                    {{Mended::NoEndMarker, 1, 2}}},
                                           RuleCase{"ScaleOfTheNextMarker",
                                                    {mr("A", 1608, run(1234, 2, 0)), mr("B", 1600, {2000, -9999})},
                                                    {{"A", 1608, {1.234f, 1.234f}}, {"B", 1600, {2}}},
                                                    {{Mended::NoEndMarker, 1, 2}}},
                                           RuleCase{"ScaleOfTheMarkerBeforeWhenNoneFollows",
                                                    {mr("A", 1600, {1000, -9999}), mr("B", 1608, {2000, 2000}),
                                                     mr("C", 1609, {3000})},
                                                    {{"A", 1600, {1}}, {"B", 1608, {2, 2}}, {"C", 1609, {30}}},
                                                    {{Mended::NoEndMarker, 1, 3}}},
                                           RuleCase{"LetterCaseAtTheNextYearGoesOn",
                                                    {mr("AB1", 1600, run(100, 10, 100)), mr("ab1", 1610, {1100, 999})},
                                                    {{"AB1", 1600, ones_to(11)}},
                                                    {}},
                                           // The marker's look at the next line takes the same rule.
                                           RuleCase{"LetterCaseAtTheNextYearAfterAMarkerGoesOn",
                                                    {mr("AB1", 1600, {100, 200, 300, 400, 500, 600, 700, 800, 900, -999}),
                                                     mr("ab1", 1610, {1100, 999})},
                                                    {{"AB1", 1600, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11}}},
                                                    {{Mended::MissingRing, 1, 1}}},
                                           RuleCase{"LetterCaseElsewhereIsAnotherSeries",
                                                    {mr("AB1", 1600, run(100, 10, 100)), mr("ab1", 1630, {1100, 999})},
                                                    {{"AB1", 1600, ones_to(10)}, {"ab1", 1630, {11}}},
                                                    {{Mended::NoEndMarker, 1, 2}}},
                                           // Below -999 the year takes column 8 from an 8-character identifier.
                                           RuleCase{"EightCharactersCutByAYearBelowMinus999",
                                                    {cut_id("ABCDEFGH", -1001, {100}), cut_id("ABCDEFGH", -1000, run(200, 10, 0)),
                                                     mr("ABCDEFGH", -990, {300, 999})},
                                                    {{"ABCDEFG", -1001, [] {
                                                        // Braces with one number make one element of value
                                                        // 1; parentheses would make one element of value 0.
                                                        // This is the year -1001, alone on its line because
                                                        // its decade ends there.
                                                        std::vector<float> v{1};
                                                        // The years -1000 to -991, so that the next line, at
                                                        // -990, follows without a gap. That line has the
                                                        // whole identifier and still belongs to the series,
                                                        // which keeps the seven characters it began with.
                                                        v.insert(v.end(), 10, 2.0f);
                                                        v.push_back(3);
                                                        return v;
                                                      }()}},
                                                    {}}),
                         [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    OwnYear, MeasurementRules,
    ::testing::Values(
        RuleCase{"MissingDecadeLine",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1620, {200, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The decade without a line, 1610 to 1619, is filled with 0, but it is the
                     // line at 1620 that is counted, not ten missing rings.
                     v.insert(v.end(), 10, 0.0f);
                     v.push_back(2);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 2}}},
        RuleCase{"LineStartingInsideItsDecade",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1613, run(200, 7, 0)), mr("A", 1620, {999})},
                 {{"A", 1600, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2}}},
                 {{Mended::OutOfOrder, 1, 2}}},
        RuleCase{"MarkerAfterTheDecadeEnds",
                 {mr("A", 1596, {100, 200, 300, 400, 999}), mr("B", 1600, {500, 999})},
                 {{"A", 1596, {1, 2, 3, 4}}, {"B", 1600, {5}}},
                 {}},
        // The eleventh field of a full decade is no field of the line.
        RuleCase{"MarkerAfterAFullDecadeIsNotRead",
                 {mr("A", 1600, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 999}),
                  mr("A", 1610, run(200, 9, 0)) + "  2.00   999", mr("A", 1620, {300, 999})},
                 {{"A", 1600, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}}},
                 {}},
        RuleCase{"EarlierLineFillsTheGap",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1620, run(300, 10, 0)), mr("A", 1610, run(200, 10, 0)),
                  mr("A", 1630, {999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     v.insert(v.end(), 10, 2.0f);
                     v.insert(v.end(), 10, 3.0f);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 2, 2}}},
        RuleCase{"EarlierLineExtendsTheSeriesBack",
                 {mr("A", 1610, run(200, 10, 0)), mr("A", 1600, run(100, 10, 0)), mr("A", 1620, {999})},
                 {{"A", 1600, [] {
                     // The earlier line moves the first year from 1610 back to 1600, so the values
                     // already read have to move up by ten places.
                     std::vector<float> v(10, 1.0f);
                     v.insert(v.end(), 10, 2.0f);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 2}}},
        // The marker of a line placed before the series' end is judged at that end.
        RuleCase{"MarkerOnAnEarlierLineGoesOnWhereTheSeriesEnds",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1620, run(300, 10, 0)),
                  mr("A", 1610, {100, 100, -999, 200, 200, 200, 200, 200, 200, 200}), mr("A", 1630, {400, -9999})},
                 {{"A", 1600, [] {
                     // The -9999 on the last line makes the whole series thousandths, also the
                     // decades read long before it: 100 becomes 0.1.
                     std::vector<float> v(10, 0.1f);
                     // The years 1610 to 1619 from the third line. The marker in 1612 is a missing
                     // ring because the series goes on at 1630, after its latest year, and not
                     // because of the line next in years.
                     v.insert(v.end(), {0.1f, 0.1f, 0, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f});
                     v.insert(v.end(), 10, 0.3f);
                     v.push_back(0.4f);
                     return v;
                   }()}},
                 {{Mended::MissingRing, 1, 3}, {Mended::OutOfOrder, 2, 2}}},
        RuleCase{"YearsThatHoldValuesKeepThem",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1600, run(900, 10, 0)), mr("A", 1610, {999})},
                 {{"A", 1600, std::vector<float>(10, 1.0f)}},
                 {{Mended::OutOfOrder, 1, 2}}},
        RuleCase{"LineExactlyTheGapAheadIsPlaced",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1710, {200, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The series ends in 1609 and the line starts in 1710, which leaves the 100
                     // empty years 1610 to 1709.
                     v.insert(v.end(), 100, 0.0f);
                     v.push_back(2);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 2}}},
        RuleCase{"LineExactlyTheGapBeforeIsPlaced",
                 {mr("A", 1710, run(200, 10, 0)), mr("A", 1600, run(100, 10, 0)), mr("A", 1720, {999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The same 100 empty years, now between an earlier line that ends in 1609 and
                     // a series that began in 1710.
                     v.insert(v.end(), 100, 0.0f);
                     v.insert(v.end(), 10, 2.0f);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 2}}},
        // An earlier line that brings the series to exactly the capacity.
        RuleCase{"ExtendingBackToTheCapacity",
                 [] {
                   // A line that starts in 1014 has room for six values, up to 1019, since a line
                   // ends with its decade.
                   std::vector<std::string> file{mr("A", 1014, run(100, 6, 0))};
                   // 408 lines of ten values, 1020 to 5099, which with the first six make 4086.
                   // The earlier line starts ten years before 1014 and brings the series to 4096,
                   // so these bounds fit a kMaxValues of 4096 and have to change with it.
                   for (int year = 1020; year <= 5090; year += 10) file.push_back(mr("A", year, run(100, 10, 0)));
                   file.push_back(mr("A", 1004, run(200, 6, 0)));
                   file.push_back(mr("A", 5100, {999}));
                   return file;
                 }(),
                 {{"A", 1004, [] {
                     // Six values for 1004 to 1009, four empty years 1010 to 1013, then all the
                     // values that were there before.
                     std::vector<float> v(6, 2.0f);
                     v.insert(v.end(), 4, 0.0f);
                     v.insert(v.end(), kMaxValues - 10, 1.0f);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 410}}},
        RuleCase{"LinesFarAheadAreSkippedAndCounted",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1810, run(900, 10, 0)), mr("A", 1820, run(900, 10, 0)),
                  mr("A", 1610, {200, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The value of 1610 follows 1609 directly. The skipped lines have not moved
                     // the end of the series, so this line is in step and is not counted as
                     // OutOfOrder.
                     v.push_back(2);
                     return v;
                   }()}},
                 {{Mended::SkippedLine, 2, 2}}},
        RuleCase{"LineFarAheadIsSkipped",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1810, run(900, 10, 0)), mr("A", 1610, {200, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     v.push_back(2);
                     return v;
                   }()}},
                 {{Mended::SkippedLine, 1, 2}}}),
    [](const auto& p) { return std::string(p.param.name); });

// A line with a field that is no number is skipped whole, its readable 100 included, and the next
// line is then placed by its year. Only the fields a line takes are looked at: a line at 1608 has
// two, so the "n/a" after them does no harm. Blank fields before a closing marker on the next line
// read as 0 and are not counted as missing rings.
INSTANTIATE_TEST_SUITE_P(
    LinesThatAreNotData, MeasurementRules,
    ::testing::Values(
        RuleCase{"TabBeforeTheYear",
                 {"AB\t     1600   100   200", "AB      1610   999"},
                 {{"AB", 1600, std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}}},
                 {}},
        // Whatever the identifier's length, the year stands in its own columns.
        RuleCase{"TabAfterASixCharacterIdentifier",
                 {mr("ABC001", 1600, run(100, 10, 0)), "ABC001\t1610" + mr("", 0, run(200, 10, 0)).substr(12),
                  mr("ABC001", 1620, run(300, 10, 0)), mr("ABC001", 1630, {999})},
                 {{"ABC001", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The values of the line with the tab. They arrive whole and in step, so the
                     // tab has shifted neither the year nor any field.
                     v.insert(v.end(), 10, 2.0f);
                     v.insert(v.end(), 10, 3.0f);
                     return v;
                   }()}},
                 {}},
        RuleCase{"TabAfterAnEightCharacterIdentifier",
                 {mr("ABCDEFGH", 1608, {100, 200}), "ABCDEFGH\t1610   300   999"},
                 {{"ABCDEFGH", 1608, {1, 2, 3}}},
                 {}},
        RuleCase{"TextAfterTheFieldsALineTakes",
                 {mr("A", 1608, {100, 200}) + "  n/a  n/a", mr("A", 1610, {300, 999})},
                 {{"A", 1608, {1, 2, 3}}},
                 {}},
        RuleCase{"UnreadableLineInsideASeries",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1610, {100}) + "   NaN", mr("A", 1620, {300, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The unreadable line leaves its whole decade at 0, and the line at 1620 then
                     // counts as OutOfOrder because it does not follow 1609.
                     v.insert(v.end(), 10, 0.0f);
                     v.push_back(3);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 3}, {Mended::SkippedLine, 1, 2}}},
        RuleCase{"UnreadableLinesInsideASeriesAreCounted",
                 {mr("A", 1600, run(100, 10, 0)), mr("A", 1610, {100}) + "   NaN", mr("A", 1610, {100}) + "   NaN",
                  mr("A", 1620, {300, 999})},
                 {{"A", 1600, [] {
                     std::vector<float> v(10, 1.0f);
                     // The same ten years as with one unreadable line: the second repeats the
                     // decade, so just the count of skipped lines and the line number of the jump
                     // change.
                     v.insert(v.end(), 10, 0.0f);
                     v.push_back(3);
                     return v;
                   }()}},
                 {{Mended::OutOfOrder, 1, 4}, {Mended::SkippedLine, 2, 2}}},
        // Text between two series belongs to neither.
        RuleCase{"TextBetweenSeries",
                 {mr("A", 1600, {100, 999}), "# a note on the next series", mr("B", 1600, {200, 999})},
                 {{"A", 1600, {1}}, {"B", 1600, {2}}},
                 {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The lines read ahead to judge a marker are read again by the next call,
// so a title's worth of text between series still counts once per call.
TEST(MeasurementRules, LookingAheadLeavesTheFileWhereTheSeriesEnds) {
  std::vector<std::string> file{mr("A", 1600, {100, 999})};
  // Twenty lines of text, enough to show up if the look ahead and the next call both counted them.
  for (int i = 0; i < 20; ++i) file.push_back("# a note on the series");
  file.push_back(mr("B", 1600, {200, 999}));
  TestDiagnostics t;
  MendedTally tally;
  auto f = text_file(lines(file));
  const auto got = read_all(t, *f, measurement(tally));
  ASSERT_EQ(got.size(), 2u);
  // B is found only if the first call puts the file back after its look beyond the marker.
  EXPECT_EQ(got[1].id, "B       ");
}

TEST(MeasurementRules, ASeriesWithoutEndMarkerThenTextKeepsTheTextForTheNextCall) {
  TestDiagnostics t;
  // A ends here without a marker and with text next, which is neither a data line of A nor one of
  // another series.
  auto f = text_file(lines({mr("A", 1600, {100, 200}), "# note", mr("B", 1600, {300, 999})}));
  SeriesRecord rec;
  ValueBuffer values;
  TRRW(t, *f, rec, values, DecadeLayout::Measurement);
  // Two values are written, but the line covers 1600 to 1609 and its eight missing fields count as
  // 0.
  EXPECT_EQ(rec.length, 10);
  EXPECT_EQ(f->line_number(), 1) << "the series ends with its last data line";
}

}  // namespace
}  // namespace velmar::datafiles

namespace velmar::datafiles {
namespace {

// The look for the scale of a series ended by another identifier reaches
// 1,000 lines, ahead from the series' last line and back from the next
// identifier's, counting every line between (empty or blank alike).
struct ReachCase {
  // The padding decides whether the marker is just within reach or just beyond it, and the scale
  // of B shows which: the same 2000 reads as 2 or as 20.
  const char* name;
  bool marker_ahead;  // else the marker lies before the series
  int padding;        // lines between
  std::string pad;    // what each holds
  float first_value;  // of the series without a marker: 2 in thousandths, 20 in hundredths
};

class MarkerReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(MarkerReach, CountsEveryLineToTheBound) {
  const ReachCase& c = GetParam();
  std::vector<std::string> file;
  if (!c.marker_ahead) {
    // Closes a series of its own in thousandths, so that B can take the scale only by looking
    // back.
    file.push_back(mr("A", 1600, {1000, -9999}));
    file.insert(file.end(), static_cast<std::size_t>(c.padding), c.pad);
  }
  // B fills the two years left in its decade, so it is C's identifier that ends it and no blank
  // field adds a 0 to its values.
  file.push_back(mr("B", 1608, {2000, 2000}));
  file.push_back(mr("C", 1609, {3000}));
  if (c.marker_ahead) {
    file.insert(file.end(), static_cast<std::size_t>(c.padding), c.pad);
    file.push_back(mr("D", 1600, {1000, -9999}));
  }
  TestDiagnostics t;
  auto f = text_file(lines(file));
  const auto got = read_all(t, *f, [](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement);
  });
  // B is the first series when the marker lies ahead, and the second when A with its marker comes
  // before it.
  const std::size_t b = c.marker_ahead ? 0 : 1;
  ASSERT_GT(got.size(), b);
  EXPECT_EQ(got[b].id, "B       ");
  EXPECT_EQ(got[b].values, (std::vector<float>{c.first_value, c.first_value}));
}

// Ahead: from B's line the marker's line is padding + 2 lines on. Back:
// from C's line the marker's line is padding + 2 lines before.
INSTANTIATE_TEST_SUITE_P(Bound, MarkerReach,
                         ::testing::Values(ReachCase{"AheadAtTheBound", true, 998, "", 2.0f},
                                           ReachCase{"AheadPastTheBound", true, 999, "", 20.0f},
                                           ReachCase{"AheadPastTheBoundBlank", true, 999, "      ", 20.0f},
                                           ReachCase{"AheadAtTheBoundBlank", true, 998, "      ", 2.0f},
                                           ReachCase{"BackAtTheBound", false, 998, "", 2.0f},
                                           ReachCase{"BackPastTheBound", false, 999, "", 20.0f},
                                           ReachCase{"BackAtTheBoundBlank", false, 998, "  ", 2.0f},
                                           ReachCase{"BackPastTheBoundBlank", false, 999, "  ", 20.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

// Many series without markers near one marker all take its scale, each
// from the lines it reaches.
TEST(MarkerReach, SeriesAfterSeriesWithoutMarkers) {
  std::vector<std::string> file;
  for (int i = 0; i < 30; ++i) file.push_back(mr("S" + std::to_string(i), 1600, {1000, 1000}));
  // The blank lines are 31 to 1005, so M's marker is 1,005 lines from S0 and 1,000 from S5. The
  // first five series are out of reach and read 1000 as hundredths, 10.0; from S5 on it is 1.0.
  file.insert(file.end(), 975, "");
  file.push_back(mr("M", 1600, {1000, -9999}));
  TestDiagnostics t;
  auto f = text_file(lines(file));
  const auto got = read_all(t, *f, [](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement);
  });
  ASSERT_EQ(got.size(), 31u);
  // S{i} ends at line i + 1; the marker stands at line 1006.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)].values[0], i + 1 >= 6 ? 1.0f : 10.0f) << i;
}

// The marker ahead is found wherever its line holds "99": here only in the
// value before it, across the line's 16th and 17th columns.
TEST(MarkerReach, AMarkerLineWhoseOnly99SpansColumns16And17) {
  TestDiagnostics t;
  // A's -9999 lies before B as a second candidate. If the look ahead passed over D's line, B would
  // come out as 2.0 in thousandths, so the wanted 20.0 proves the line was found.
  auto f = text_file(lines({mr("A", 1600, {1000, -9999}), mr("B", 1608, {2000, 2000}), mr("C", 1609, {3000}),
                            "D       1600   99 9 9 9    100   100   100"}));
  const auto got = read_all(t, *f, [](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement);
  });
  // At least two, since just B is of interest here and not how D's line is split into series.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1].values, (std::vector<float>{20.0f, 20.0f})) << "the 999 ahead is nearer than the -9999 before";
}

// Counts the lines a reader goes through, however often it comes back.
class CountingSource final : public console::LineSource {
 public:
  // Keeps a reference, so the inner source has to outlive this one.
  explicit CountingSource(console::LineSource& inner) : inner_(inner) {}
  bool read_line(std::string& line, EmptyLines empty) override {
    const bool ok = inner_.read_line(line, empty);
    // Adds the distance in line numbers and not 1, so empty lines that the inner source passes
    // over within one call are counted as well.
    passed += inner_.line_number() - at_;
    at_ = inner_.line_number();
    return ok;
  }
  // Going back moves at_ without taking anything off passed, so lines read again are counted
  // again. rewind and go_to do the same.
  void back() override { inner_.back(), at_ = inner_.line_number(); }
  void rewind() override { inner_.rewind(), at_ = 0; }
  long line_number() const override { return inner_.line_number(); }
  bool more_text_follows() override { return inner_.more_text_follows(); }
  // The mark is the inner source's own and goes back to that same source in go_to.
  Mark mark() override { return inner_.mark(); }
  void go_to(const Mark& m) override { inner_.go_to(m), at_ = inner_.line_number(); }
  long passed = 0;

 private:
  console::LineSource& inner_;
  long at_ = 0;
};

TEST(MeasurementRules, ATailOfBlankLinesIsReadOnce) {
  std::vector<std::string> file{mr("A", 1600, {100, 200}), mr("A", 1610, {300, 999})};
  // With the two data lines this makes 5002 lines. The look beyond the end marker and the next
  // call's search for a series both meet this tail.
  file.insert(file.end(), 5000, "        ");
  TestDiagnostics t;
  auto inner = text_file(lines(file));
  CountingSource f(*inner);
  const auto got = read_all(t, f, [](auto& diag, auto& src, auto& rec, auto& values) {
    TRRW(diag, src, rec, values, DecadeLayout::Measurement);
  });
  ASSERT_EQ(got.size(), 1u);
  // The first line covers 1600 to 1609, with 0 in its eight missing fields, and 1610 adds the
  // eleventh value.
  EXPECT_EQ(got[0].values.size(), 11u);
  // Every line once and one line more. Going through the tail a second time would bring the count
  // to about 10,000.
  EXPECT_LE(f.passed, 5002 + 1);
  // The file has to end up behind its last line, which shows that the tail was really passed and
  // the low count does not come from stopping early.
  EXPECT_EQ(f.line_number(), 5002);
}

}  // namespace
}  // namespace velmar::datafiles
