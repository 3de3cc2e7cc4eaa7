/*
 * Checks the text that the depth CSV, series CSV and depth SVG writers produce, and the summary
 * that feeds them. A hand-filled SelectionSummary goes through written() into a string; CSV is
 * compared whole, while the SVG is picked apart with attribute() and substring searches. Expected
 * coordinates for four_years() follow one mapping, x = 64 + 178 per year and y = 336 - 69 per
 * series, so a change of margins or axis steps moves many literals at once. The last test covers
 * summarise(), which builds the summary from tables counted from 1.
 */
#include "selection/companions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

// Four years, 0 to 3 (year 0 and the decade's start at once): the plot is
// 712 units wide, 178 a year, and with depths up to 3 the axis reaches 4,
// 69 units a series.
SelectionSummary four_years() {
  SelectionSummary s;
  s.data_name = "site.rwl";
  s.first = 0;
  s.last = 3;
  s.target = 2;
  // Index 0 is the first year. The columns are set by hand and do not follow from the series
  // below: A1 runs to year 3, where both depths are 0.
  s.collection = {1, 3, 3, 0};
  s.selection = {1, 2, 2, 0};
  s.series = {{1, "A1", 0, 3, 4, 2.5f, 'L'}, {2, "B,2", 1, 2, 2, -2.5f, 'N'}, {3, " C\"3", 1, 2, 2, 1234.4f, 'X'}};
  return s;
}

template <class Writer>
std::string written(Writer w, const SelectionSummary& s) {
  std::ostringstream out;
  w(out, s);
  return out.str();
}

// The value of attribute name in the first element that opens with tag.
std::string attribute(const std::string& svg, const std::string& tag, const std::string& name) {
  const auto at = svg.find(tag);
  if (at == std::string::npos) return "(no " + tag + ")";
  // The offset is a blank, the name, an equals sign and a quote: name.size() + 3. The search runs
  // on past the end of the tag, so a group's tag can reach the y1 of a line drawn inside it.
  const auto from = svg.find(" " + name + "=\"", at) + name.size() + 3;
  return svg.substr(from, svg.find('"', from) - from);
}

TEST(CompanionCsv, DepthHasOneLinePerYearWithLfEnds) {
  SelectionSummary s = four_years();
  s.first = -1;
  s.last = 2;
  EXPECT_EQ(written(write_depth_csv, s), "year,collection,selection,target\n-1,1,1,2\n0,3,2,2\n1,3,2,2\n2,0,0,2\n");
}

TEST(CompanionCsv, SeriesQuotesWhatCsvNeedsAndRoundsScoresAsTheLog) {
  // 2.5 becomes 3 and -2.5 becomes -3, so halves go away from zero, while 1234.4 drops to 1234.
  // The quote in the third identifier is doubled inside the quoted field.
  EXPECT_EQ(written(write_series_csv, four_years()),
            "seq,id,first,last,length,score,status,included\n"
            "1,A1,0,3,4,3,L,yes\n"
            "2,\"B,2\",1,2,2,-3,N,yes\n"
            "3,\" C\"\"3\",1,2,2,1234,X,no\n");
}

TEST(CompanionCsv, Fields) {
  // A blank inside a field stays bare while a leading one needs quotes, and a lone CR or a lone LF
  // is enough to need them too.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"CAM011", "CAM011"},
      {"a b", "a b"},
      {" ab", "\" ab\""},
      {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(csv_field(in), want) << in;
}

TEST(CompanionSvg, TextCarriesOnlyWhatXmlAllows) {
  const std::string bad = "\xEF\xBF\xBD";
  // Malformed input gives one replacement per byte: two for C0 AF, three for ED A0 80. EF BF BE is
  // well-formed UTF-8 for a forbidden character, so its three bytes give just one. The FF literal
  // is split because the hex escape would otherwise swallow the b after it.
  const std::pair<std::string, std::string> cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"caf\xC3\xA9 \xE2\x89\xA1 \xF0\x9F\x8C\xB2", "caf\xC3\xA9 \xE2\x89\xA1 \xF0\x9F\x8C\xB2"},
      {"a\xFF"
       "b",
       "a" + bad + "b"},                  // not UTF-8 (a code page byte)
      {"a\x01\tb", "a" + bad + "\tb"},    // a control character
      {"\xC0\xAF", bad + bad},            // an overlong slash
      {"\xED\xA0\x80", bad + bad + bad},  // a surrogate
      {"x\xE2\x89", "x" + bad + bad},     // cut short at the end
      {"\xEF\xBF\xBE", bad},              // U+FFFE is no XML character
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(xml_text(in), want) << in;
}

TEST(CompanionSvg, StepLinesTargetAndShadingFollowTheYears) {
  const std::string svg = written(write_depth_svg, four_years());
  // Depth 1 sits at 336 - 69 = 267, depth 3 at 129 and depth 0 on the axis at 336. Years 1 and 2
  // have the same depth, so there is no point at their common edge, x = 420.
  EXPECT_EQ(attribute(svg, "<polyline id=\"collection\"", "points"), "64,267 242,267 242,129 598,129 598,336 776,336");
  EXPECT_EQ(attribute(svg, "<polyline id=\"selection\"", "points"), "64,267 242,267 242,198 598,198 598,336 776,336");
  EXPECT_EQ(attribute(svg, "<g id=\"target\"", "y1"), "198");
  // Years 0 and 3 are below the target of 2.
  const auto shade = svg.substr(svg.find("<g id=\"below-target\""));
  EXPECT_EQ(attribute(shade, "<rect", "x"), "64");
  EXPECT_EQ(attribute(shade, "<rect", "width"), "178");
  const auto second = shade.substr(shade.find("<rect") + 1);
  EXPECT_EQ(attribute(second, "<rect", "x"), "598");
  EXPECT_EQ(attribute(second, "<rect", "width"), "178");
  const std::string group = shade.substr(0, shade.find("</g>"));
  EXPECT_EQ(std::count(group.begin(), group.end(), '<'), 3) << "the group and two spans only: " << group;
}

TEST(CompanionSvg, SelfContainedAndTitled) {
  SelectionSummary s = four_years();
  s.data_name = "a&b\xFF.rwl";
  const std::string svg = written(write_depth_svg, s);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "version=\"1.1\" width=\"800\" height=\"400\" viewBox=\"0 0 800 400\"",
                      0),
            0u);
  EXPECT_NE(svg.find("<title>Sample depth of a&amp;b\xEF\xBF\xBD.rwl: collection and selection, target 2</title>"),
            std::string::npos);
  for (const char* absent : {"<script", "href", "url(", "@import", "<image", "<foreignObject"})
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(CompanionSvg, TicksNameTheirYearsAndDepths) {
  SelectionSummary s = four_years();
  const std::string svg = written(write_depth_svg, s);
  // Depth ticks 0 to 4 at 69 units; year ticks every year, 0 to 4 (the end of the last).
  for (int d = 0; d <= 4; ++d) {
    const std::string y = std::to_string(336 - 69 * d);
    EXPECT_NE(svg.find("<line x1=\"59\" y1=\"" + y + "\" x2=\"64\" y2=\"" + y + "\"/></g><text x=\"56\" y=\"" +
                       std::to_string(336 - 69 * d + 4) + "\">" + std::to_string(d) + "</text>"),
              std::string::npos)
        << d;
  }
  for (int year = 0; year <= 4; ++year) {
    // Four years have five edges: the tick for year 4 stands at 64 + 712 = 776, the right end of
    // the plot.
    const std::string x = std::to_string(64 + 178 * year);
    EXPECT_NE(svg.find("<line x1=\"" + x + "\" y1=\"336\" x2=\"" + x + "\" y2=\"341\"/></g><text x=\"" + x +
                       "\" y=\"355\">" + std::to_string(year) + "</text>"),
              std::string::npos)
        << year;
  }
  EXPECT_EQ(svg.find(">5</text>"), std::string::npos);
}

TEST(CompanionSvg, LongSpansGetRoundYearsAndNegativeYears) {
  SelectionSummary s;
  // Ticks fall on multiples of 500, not on every 500th year from the first, so the labels run from
  // 0 to 1500; -500 and 2000 lie outside the span.
  s.first = -123;
  s.last = 1877;  // 2001 years: a tick every 500
  s.target = 5;
  s.collection.assign(2001, 7);
  s.selection.assign(2001, 5);
  const std::string svg = written(write_depth_svg, s);
  for (const char* label : {">0</text>", ">500</text>", ">1000</text>", ">1500</text>"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  EXPECT_EQ(svg.find(">-500</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">2000</text>"), std::string::npos);
  // One horizontal step each: no year differs from the one before.
  const std::string points = attribute(svg, "<polyline id=\"selection\"", "points");
  EXPECT_EQ(std::count(points.begin(), points.end(), ' '), 1) << points;
  // At the target nowhere: nothing shaded.
  EXPECT_NE(svg.find("<g id=\"below-target\" fill=\"#f9eeb0\" stroke=\"none\">\n</g>"), std::string::npos);
}

TEST(CompanionSvg, NoYearsStillMakesAPicture) {
  SelectionSummary s;
  s.data_name = "empty.rwl";
  // A first year above the last makes a span without years. The picture then shows a message in
  // place of its step lines, and the CSV keeps its heading row.
  s.first = 32000;
  s.last = -32000;
  const std::string svg = written(write_depth_svg, s);
  EXPECT_EQ(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("No years to show"), std::string::npos);
  EXPECT_EQ(written(write_depth_csv, s), "year,collection,selection,target\n");
}

TEST(CompanionSummary, TakesTheRunsTablesInSeriesOrder) {
  SeriesTable rows;
  testing::fill(rows, testing::example_rows());
  DepthColumn collection, selection;
  // Ramps make a shift visible: position 1 must arrive at the front and position 110, the year
  // 1709, at the back, with 110 / 2 = 55 in the selection.
  for (int pos = 1; pos <= 110; ++pos) {
    collection[pos] = pos;
    selection[pos] = pos / 2;
  }
  SelectionStatus status('_');
  status[1] = 'L';
  status[2] = 'X';
  // The data name comes padded with blanks, which must go. Only two of the example's rows are
  // asked for, so the series list ends at seq 2 though the table holds more.
  const SelectionSummary s =
      summarise("data.rwl            ", YearSpan{1600, 1709}, 3, 2, rows, collection, selection, status);
  EXPECT_EQ(s.data_name, "data.rwl");
  ASSERT_EQ(s.years(), 110);
  EXPECT_EQ(s.collection.front(), 1);
  EXPECT_EQ(s.collection.back(), 110);
  EXPECT_EQ(s.selection.back(), 55);
  ASSERT_EQ(s.series.size(), 2u);
  EXPECT_EQ(s.series[0].id, "R1");
  EXPECT_EQ(s.series[1].seq, 2);
  EXPECT_EQ(s.series[1].last, 1709);
  EXPECT_FLOAT_EQ(s.series[1].score, 200.0f);
  EXPECT_TRUE(s.series[0].included());
  EXPECT_FALSE(s.series[1].included());
}

}  // namespace
}  // namespace velmar::selection
