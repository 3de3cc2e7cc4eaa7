/*
 * Checks the CSV tables and SVG pictures drawn from a selection summary, and the building of such
 * a summary from a run's tables. Tests fill a summary by hand, render it to a string through
 * written(), and compare the whole CSV text or pick values out of the SVG by element id and
 * attribute. The expected coordinates of the depth picture follow from its frame, x 64 to 776 and
 * y 336 at depth zero up to 72, so a change to the frame, the ids or the line breaks in the SVG
 * shows up here. The last test calls summarise instead and checks what it takes over.
 */
#include "selection/companions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

// Four years, 0 to 3 (year 0 and the decade's start at once): the plot is
// 712 units wide, 178 a year, and with depths up to 3 the axis reaches 4,
// 66 units a series.
SelectionSummary four_years() {
  SelectionSummary s;
  s.data_name = "site.rwl";
  s.span = {0, 3};
  s.target = 2;
  // The depths are set by hand and not counted from the series: A1 runs to year 3, where both
  // depths are 0. That zero makes the drawn lines fall to the axis in the last year.
  s.collection = {1, 3, 3, 0};
  s.selection = {1, 2, 2, 0};
  // One series for each status. The identifiers hold a comma, a leading space and a quote for the
  // CSV quoting, and the scores lie on halves either side of zero for the rounding.
  s.series = {{1, "A1", 0, 3, 4, 2.5f, 'L'}, {2, "B,2", 1, 2, 2, -2.5f, 'N'}, {3, " C\"3", 1, 2, 2, 1234.4f, 'X'}};
  return s;
}

// Takes any callable with a stream and a summary, so the CSV and SVG writers share it.
template <class Writer>
std::string written(Writer w, const SelectionSummary& s) {
  std::ostringstream out;
  w(out, s);
  return out.str();
}

// The value of attribute name in the first element that opens with tag.
std::string attribute(const std::string& svg, const std::string& tag, const std::string& name) {
  // The element must carry the attribute, since the search for the name does not stop at the
  // element's end. The space before the name keeps width from matching inside stroke-width; the 3
  // added counts that space, the equals sign and the opening quote.
  const auto at = svg.find(tag);
  if (at == std::string::npos) return "(no " + tag + ")";
  const auto from = svg.find(" " + name + "=\"", at) + name.size() + 3;
  return svg.substr(from, svg.find('"', from) - from);
}

TEST(CompanionCsv, DepthHasOneLinePerYearWithLfEnds) {
  SelectionSummary s = four_years();
  // Year 0 is a year like the others: four depths from -1 on belong to -1, 0, 1 and 2.
  s.span = {-1, 2};
  EXPECT_EQ(written(write_depth_csv, s), "year,collection,selection,target\n-1,1,1,2\n0,3,2,2\n1,3,2,2\n2,0,0,2\n");
}

TEST(CompanionCsv, SeriesQuotesWhatCsvNeedsAndRoundsScoresAsTheLog) {
  // Halves go away from zero, 2.5 to 3 and -2.5 to -3, where rounding to even would give 2 and -2.
  // Status X alone gives FALSE in the last column.
  EXPECT_EQ(written(write_series_csv, four_years()),
            "seq,id,first,last,length,score,corr,sens,status,included\n"
            "1,A1,0,3,4,3,,,L,TRUE\n"
            "2,\"B,2\",1,2,2,-3,,,N,TRUE\n"
            "3,\" C\"\"3\",1,2,2,1234,,,X,FALSE\n");
}

TEST(CompanionCsv, SeriesCarryTheReportsFiguresAsItsRankingShowsThem) {
  SelectionSummary s = four_years();
  s.report_name = "site.txt";
  s.series[0].report_corr = 0.7934f;
  s.series[0].report_sens = 0.0625f;  // a half at the third decimal: away from zero, as the log
  s.series[1].report_corr = -0.1206f;
  s.series[1].report_sens = 1.0f;
  // A figure of zero is still a figure and shows as 0.000; the field is empty only where none is
  // set, as in the test above.
  s.series[2].report_corr = 0.0f;
  s.series[2].report_sens = 0.4995f;
  EXPECT_EQ(written(write_series_csv, s),
            "seq,id,first,last,length,score,corr,sens,status,included\n"
            "1,A1,0,3,4,3,0.793,0.063,L,TRUE\n"
            "2,\"B,2\",1,2,2,-3,-0.121,1.000,N,TRUE\n"
            "3,\" C\"\"3\",1,2,2,1234,0.000,0.500,X,FALSE\n");
}

TEST(CompanionCsv, Fields) {
  // A leading space, a comma, a quote, CR or LF calls for quoting, and a quote inside is doubled.
  // A space in the middle and bytes beyond ASCII do not.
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
  // U+FFFD in UTF-8. Malformed input gets one for each byte refused, so the surrogate gives three,
  // while the well-formed U+FFFE gives one for its three bytes. The literal with \xFF is split in
  // two because the b after it would be read as another hex digit.
  const std::string bad = "\xEF\xBF\xBD";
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
  // Year 0 at depth 1 lies at 336 - 66 = 270 from x 64 to 242. Years 1 and 2 share depth 3, so one
  // run at 336 - 198 = 138 goes on to 598, and the last year drops to 336.
  EXPECT_EQ(attribute(svg, "<polyline id=\"collection\"", "points"), "64,270 242,270 242,138 598,138 598,336 776,336");
  EXPECT_EQ(attribute(svg, "<polyline id=\"selection\"", "points"), "64,270 242,270 242,204 598,204 598,336 776,336");
  // Depth 2 on the same scale: 336 - 132.
  EXPECT_EQ(attribute(svg, "<g id=\"target\"", "y1"), "204");
  // Years 0 and 3 are below the target of 2.
  const auto shade = svg.substr(svg.find("<g id=\"below-target\""));
  EXPECT_EQ(attribute(shade, "<rect", "x"), "64");
  EXPECT_EQ(attribute(shade, "<rect", "width"), "178");
  // Dropping the first character of the first rectangle makes the next search find the second one.
  const auto second = shade.substr(shade.find("<rect") + 1);
  EXPECT_EQ(attribute(second, "<rect", "x"), "598");
  EXPECT_EQ(attribute(second, "<rect", "width"), "178");
  const std::string group = shade.substr(0, shade.find("</g>"));
  // Counts opening brackets up to the group's end: one for the group and one for each rectangle,
  // so a third span would be noticed.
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
  // Any of these could make the picture run code or fetch something from outside itself.
  for (const char* absent : {"<script", "href", "url(", "@import", "<image", "<foreignObject"})
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(CompanionSvg, TicksNameTheirYearsAndDepths) {
  SelectionSummary s = four_years();
  const std::string svg = written(write_depth_svg, s);
  // Depth ticks 0 to 4 at 66 units; year ticks every year, 0 to 4 (the end of the last).
  for (int d = 0; d <= 4; ++d) {
    // Depth 4 comes to 336 - 264 = 72, the top of the frame. The label's baseline lies 4 units
    // below its tick.
    const std::string y = std::to_string(336 - 66 * d);
    EXPECT_NE(svg.find("<line x1=\"59\" y1=\"" + y + "\" x2=\"64\" y2=\"" + y + "\"/></g><text x=\"56\" y=\"" +
                       std::to_string(336 - 66 * d + 4) + "\">" + std::to_string(d) + "</text>"),
              std::string::npos)
        << d;
  }
  for (int year = 0; year <= 4; ++year) {
    // Four years need five ticks: the one for year 4, at 64 + 712 = 776, marks where year 3 ends.
    const std::string x = std::to_string(64 + 178 * year);
    EXPECT_NE(svg.find("<line x1=\"" + x + "\" y1=\"336\" x2=\"" + x + "\" y2=\"341\"/></g><text x=\"" + x +
                       "\" y=\"355\">" + std::to_string(year) + "</text>"),
              std::string::npos)
        << year;
  }
  // Neither axis goes past 4.
  EXPECT_EQ(svg.find(">5</text>"), std::string::npos);
}

TEST(CompanionSvg, LongSpansGetRoundYearsAndNegativeYears) {
  SelectionSummary s;
  s.span = {-123, 1877};  // 2001 years: a tick every 500
  s.target = 5;
  // The depth vectors need one value for each year of the span, year 0 included: 1877 + 123 + 1 =
  // 2001.
  s.collection.assign(2001, 7);
  s.selection.assign(2001, 5);
  const std::string svg = written(write_depth_svg, s);
  for (const char* label : {">0</text>", ">500</text>", ">1000</text>", ">1500</text>"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  // -500 lies before the first year, and 2000 below lies after the last.
  EXPECT_EQ(svg.find(">-500</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">2000</text>"), std::string::npos);
  // One horizontal step each: no year differs from the one before.
  const std::string points = attribute(svg, "<polyline id=\"selection\"", "points");
  // A single space separates two points, the start and the end of one level line.
  EXPECT_EQ(std::count(points.begin(), points.end(), ' '), 1) << points;
  // At the target nowhere: nothing shaded.
  EXPECT_NE(svg.find("<g id=\"below-target\" fill=\"#f9eeb0\" stroke=\"none\">\n</g>"), std::string::npos);
}

// Round years before year 0 are the multiples of the step at or after the
// first year: -2000 here, not -2500 (before the span) nor -1500 first.
TEST(CompanionSvg, RoundYearsLongBeforeYearZero) {
  SelectionSummary s;
  s.span = {-2345, 654};  // 3000 years: a tick every 500
  s.target = 5;
  s.collection.assign(3000, 7);
  s.selection.assign(3000, 5);
  const std::string svg = written(write_depth_svg, s);
  std::string ticks = svg.substr(svg.find("<g id=\"year-ticks\""));
  // Each tick closes a small group of its own in mid-line, so only a closing tag at the start of a
  // line ends the whole tick group.
  ticks = ticks.substr(0, ticks.find("\n</g>"));
  std::vector<std::string> labels;
  for (auto end = ticks.find("</text>"); end != std::string::npos; end = ticks.find("</text>", end + 1)) {
    // The label is the text between the last bracket before the closing tag and that tag.
    const auto start = ticks.rfind('>', end) + 1;
    labels.push_back(ticks.substr(start, end - start));
  }
  // The first and last years stand beside the multiples of 500. The label 500 keeps its place,
  // being 154 years or about 37 units from 654.
  EXPECT_EQ(labels, (std::vector<std::string>{"-2345", "-2000", "-1500", "-1000", "-500", "0", "500", "654"}));
}

TEST(CompanionSvg, SubtitleAndLegendSayWhatWasAskedAndHowManySeries) {
  SelectionSummary s = four_years();
  s.length_weight = 1.0f;
  s.corr_weight = 1.5f;
  s.sens_weight = -9.0f;
  std::string svg = written(write_depth_svg, s);
  EXPECT_NE(svg.find(">Weights: length 1.00, correlation 1.50, sensitivity -9.00; target 2; no report</text>"),
            std::string::npos);
  // The collection counts all three series; the selection leaves out the one with status X.
  EXPECT_NE(svg.find(">Collection, 3 series</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Selection, 2 series</text>"), std::string::npos);
  // The report's name is escaped like other text, so its angle brackets cannot open an element.
  s.report_name = "r<1>.txt";
  svg = written(write_depth_svg, s);
  EXPECT_NE(svg.find("; target 2; report r&lt;1&gt;.txt</text>"), std::string::npos);
}

TEST(CompanionSvg, FirstAndLastYearsAreNamedAndRoundYearsNearThemGiveWay) {
  SelectionSummary s;
  s.span = {626, 1983};
  s.target = 20;
  s.collection.assign(1358, 21);
  s.selection.assign(1358, 20);
  const std::string svg = written(write_depth_svg, s);
  // Cutting away what comes before the year ticks keeps a depth label from being taken for a year.
  const std::string ticks = svg.substr(svg.find("<g id=\"year-ticks\""));
  for (const char* label : {">626</text>", ">800</text>", ">1800</text>", ">1983</text>"})
    EXPECT_NE(ticks.find(label), std::string::npos) << label;
  // 1990 lies next to 1983 (its tick would be 3.7 units away), and 600 before the span.
  for (const char* label : {">600</text>", ">2000</text>"}) EXPECT_EQ(ticks.find(label), std::string::npos) << label;
  s.span = {1601, 1983};  // 383 years: the tick at 1600 is gone, 1650 is 92 units away
  s.collection.assign(383, 21);
  s.selection.assign(383, 20);
  const std::string near = written(write_depth_svg, s);
  EXPECT_NE(near.find(">1601</text>"), std::string::npos);
  EXPECT_NE(near.find(">1650</text>"), std::string::npos);
  EXPECT_EQ(near.find(">1600</text>"), std::string::npos);
}

// A greyscale print keeps them apart: a wide solid band, a dashed line and a
// dotted target.
TEST(CompanionSvg, CurvesDifferInLineStyleNotOnlyColour) {
  const std::string svg = written(write_depth_svg, four_years());
  // Returns the opening tag alone, up to its first closing bracket. The check that the collection
  // has no dashes depends on this, as the selection's dashes would be found in the full text.
  auto element = [&](const std::string& tag) {
    const auto at = svg.find(tag);
    return svg.substr(at, svg.find('>', at) - at + 1);
  };
  const std::string collection = element("<polyline id=\"collection\""),
                    selection = element("<polyline id=\"selection\""), target = element("<g id=\"target\"");
  EXPECT_EQ(collection.find("stroke-dasharray"), std::string::npos) << collection;
  EXPECT_EQ(attribute(collection, "<polyline", "stroke-width"), "4");
  EXPECT_EQ(attribute(selection, "<polyline", "stroke-dasharray"), "9 3");
  EXPECT_EQ(attribute(target, "<g", "stroke-dasharray"), "2 3");
}

TEST(CompanionSvg, ATargetFarAboveTheDepthsLeavesTheScaleToThem) {
  // A target of 4 is drawn and lifts the top label to 5. A target of 5 is left off the scale, and
  // the axis ends at 4 again as it does for a target of 2.
  struct Case {
    int target;
    bool on_scale;
    const char* top_tick;  // the highest depth label
  };
  // Depths up to 3: a target below 4.5 is drawn on the scale.
  const Case cases[] = {
      {2, true, ">4</text>"}, {4, true, ">5</text>"}, {5, false, ">4</text>"}, {1000, false, ">4</text>"}};
  for (const Case& c : cases) {
    SelectionSummary s = four_years();
    s.target = c.target;
    const std::string svg = written(write_depth_svg, s);
    // The year axis has a label 4 as well, so the search is confined to the depth ticks.
    const std::string depth_ticks = svg.substr(svg.find("<g id=\"depth-ticks\""));
    const std::string axis = depth_ticks.substr(0, depth_ticks.find("\n</g>"));
    EXPECT_NE(axis.rfind(c.top_tick), std::string::npos) << c.target;
    // Compares two truth values, so the off-scale group must be absent for targets on the scale
    // and present for the others.
    EXPECT_EQ(svg.find("<g id=\"target\" class=\"off-scale\">") == std::string::npos, c.on_scale) << c.target;
    if (!c.on_scale) {
      EXPECT_NE(svg.find("Target " + std::to_string(c.target) + " is above the scale"), std::string::npos);
    }
  }
}

TEST(CompanionSeriesSvg, OneBarPerSeriesOverItsYearsFilledByStatus) {
  const std::string svg = written(write_series_svg, four_years());
  // 14 units a row from 72, bars 10.08 high; the plot from x 74 is 702 wide, 175.5 a year.
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-1\"", "x"), "74");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-1\"", "width"), "702");
  // The bar is centred in its row: 72 + (14 - 10.08) / 2 = 73.96. The next row adds 14.
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-1\"", "y"), "73.96");
  // Starts one year in, at 74 + 175.5, and covers two years, which makes 351.
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-2\"", "x"), "249.5");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-2\"", "width"), "351");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-2\"", "y"), "87.96");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-1\"", "class"), "taken-for-length");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-2\"", "class"), "taken-for-depth");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-3\"", "class"), "omitted");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-1\"", "fill"), "#0b2a40");
  // Hatch and dots set the statuses apart without colour; both patterns must be defined in the
  // same picture, as checked below.
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-2\"", "fill"), "url(#hatch)");
  EXPECT_EQ(attribute(svg, "<rect id=\"bar-3\"", "fill"), "url(#dots)");
  EXPECT_NE(svg.find("<pattern id=\"hatch\""), std::string::npos);
  EXPECT_NE(svg.find("<pattern id=\"dots\""), std::string::npos);
  for (const char* label : {">A1</text>", ">B,2</text>", "> C&quot;3</text>", ">Taken for length, 1</text>",
                            ">Taken for sample depth, 1</text>", ">Omitted, 1</text>"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  EXPECT_EQ(attribute(svg, "<svg ", "height"), "166");  // 72 + 3 rows of 14 + 52
  // The depth picture's test also forbids url(, which cannot be asked here because the fills refer
  // to the picture's own patterns.
  for (const char* absent : {"<script", "href", "<image", "<foreignObject"})
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
}

TEST(CompanionSeriesSvg, ManySeriesThinTheBarsAndTheLabels) {
  struct Case {
    int series;
    int labels;          // identifiers shown
    const char* height;  // of the picture
  };
  // Up to 64 series a row is 14 units; then the bars share 900 units and
  // a label stands at every row with 10 units for it, else every 2nd, 5th, 10th.
  const Case cases[] = {{64, 64, "1020"}, {65, 65, "1024"}, {100, 50, "1024"}, {200, 40, "1024"}, {600, 60, "1024"}};
  // At 100 series a row has 9 units, so every 2nd is labelled. At 200 it has 4.5, and two rows
  // still make only 9, so every 5th. At 600 it has 1.5, and ten rows make 15. The height stops at
  // 72 + 900 + 52 = 1024.
  for (const Case& c : cases) {
    SelectionSummary s;
    s.span = {1000, 1099};
    s.collection.assign(100, 1);
    s.selection.assign(100, 1);
    for (int i = 1; i <= c.series; ++i) s.series.push_back({i, "S" + std::to_string(i), 1000, 1099, 100, 0.0f, 'N'});
    const std::string svg = written(write_series_svg, s);
    const std::string labels = svg.substr(svg.find("<g id=\"labels\""));
    // Each label ends its own line, and the line that opens the group adds one more break, hence
    // the 1 taken off.
    EXPECT_EQ(std::count(labels.begin(), labels.begin() + labels.find("</g>"), '\n') - 1, c.labels) << c.series;
    EXPECT_EQ(attribute(svg, "<svg ", "height"), c.height) << c.series;
    EXPECT_NE(svg.find("id=\"bar-" + std::to_string(c.series) + "\""), std::string::npos);
  }
}

TEST(CompanionSvg, NoYearsStillMakesAPicture) {
  SelectionSummary s;
  s.data_name = "empty.rwl";
  // A last year before the first means no years at all, so the depth vectors stay empty and the
  // table below is its heading alone.
  s.span = {32000, -32000};
  const std::string svg = written(write_depth_svg, s);
  EXPECT_EQ(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("No years to show"), std::string::npos);
  EXPECT_EQ(written(write_depth_csv, s), "year,collection,selection,target\n");
}

TEST(CompanionSummary, TakesTheRunsTablesInSeriesOrder) {
  SeriesTable rows;
  testing::fill(rows, testing::example_rows());
  DepthColumn collection, selection;
  for (int pos = 1; pos <= 110; ++pos) {
    // Columns count from 1: position 1 is 1600 and position 110 is 1709. The two columns get
    // different values, so swapping them would show.
    collection[pos] = pos;
    selection[pos] = pos / 2;
  }
  SelectionStatus status('_');
  status[1] = 'L';
  status[2] = 'X';
  Parameters params;
  params.target = 3;
  params.corr_weight = 0.25f;
  // The names come padded with blanks, which the summary drops. The 2 is the number of series to
  // take, and later rows of the table are left out.
  const SelectionSummary s = summarise("data.rwl            ", "rep.txt             ", YearSpan{1600, 1709}, params, 2,
                                       rows, collection, selection, status);
  EXPECT_EQ(s.data_name, "data.rwl");
  ASSERT_EQ(s.years(), 110);
  EXPECT_EQ(s.collection.front(), 1);
  EXPECT_EQ(s.collection.back(), 110);
  // Integer division of 110 by 2, from the last position of the column.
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
