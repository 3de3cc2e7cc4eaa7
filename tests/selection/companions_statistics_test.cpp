// The companions of a run with figures computed from the series.
#include <gtest/gtest.h>

#include <sstream>

#include "selection/companions.hpp"

namespace velmar::selection {
namespace {

// Years 0 to 3; r-bar .5 in the first two years, none in the last two.
// EPS at .5 is n / (n + 1): 1/2 at one series, 3/4 at three, 2/3 at two.
SelectionSummary with_figures() {
  SelectionSummary s;
  s.data_name = "site.rwl";
  s.span = {0, 3};
  s.target = 2;
  s.collection = {1, 3, 3, 0};
  s.selection = {1, 2, 2, 0};
  s.series = {{1, "A1", 0, 3, 4, 2.5f, 'L'}, {2, "B2", 1, 2, 2, 1.5f, 'N'}};
  s.rbar = {0.5, 0.5, std::nullopt, std::nullopt};
  return s;
}

template <class Writer>
std::string written(Writer w, const SelectionSummary& s) {
  std::ostringstream out;
  w(out, s);
  return out.str();
}

TEST(CompanionFigures, DepthCarriesRbarAndBothEpsEmptyWhereNone) {
  EXPECT_EQ(written(write_depth_csv, with_figures()),
            "year,collection,selection,target,rbar,eps_collection,eps_selection\n"
            "0,1,1,2,0.500000,0.500000,0.500000\n"
            "1,3,2,2,0.500000,0.750000,0.666667\n"
            "2,3,2,2,,,\n"
            "3,0,0,2,,,\n");
}

TEST(CompanionFigures, SeriesCarryCorrelationAndSensitivityOnlyWhenComputed) {
  SelectionSummary s = with_figures();
  EXPECT_EQ(written(write_series_csv, s),
            "seq,id,first,last,length,score,corr,sens,status,included\n"
            "1,A1,0,3,4,3,,,L,TRUE\n"
            "2,B2,1,2,2,2,,,N,TRUE\n");
  s.computed_corr = {0.25, std::nullopt};
  s.computed_sens = {-0.0000001, 0.1234567};
  EXPECT_EQ(written(write_series_csv, s),
            "seq,id,first,last,length,score,corr,sens,status,included\n"
            "1,A1,0,3,4,3,0.250000,0.000000,L,TRUE\n"
            "2,B2,1,2,2,2,,0.123457,N,TRUE\n");
}

TEST(CompanionFigures, PictureShowsEpsOnItsOwnAxisAndTheEpsWanted) {
  SelectionSummary s = with_figures();
  // Without a report, the subtitle says where the ranking's figures came from.
  EXPECT_NE(written(write_depth_svg, s).find("; no report</text>"), std::string::npos);
  s.computed_corr = {0.25, std::nullopt};
  EXPECT_NE(written(write_depth_svg, s).find("; no report, figures computed from the series</text>"),
            std::string::npos);
  s.computed_corr.clear();
  std::string svg = written(write_depth_svg, s);
  EXPECT_NE(svg.find("id=\"eps-ticks\""), std::string::npos);
  // Years 0 and 1 drawn (178 units a year from x 64), then the line breaks.
  // EPS .5 is halfway up the frame (336 - 264 / 2), .75 three quarters.
  EXPECT_NE(svg.find("<path id=\"eps-collection\""), std::string::npos);
  EXPECT_NE(svg.find("d=\"M64,204 L242,204 L242,138 L420,138\""), std::string::npos) << svg;
  EXPECT_EQ(svg.find("id=\"eps-wanted\""), std::string::npos);
  s.eps_wanted = 0.85;
  svg = written(write_depth_svg, s);
  EXPECT_NE(svg.find("<g id=\"eps-wanted\" stroke=\"#2e8b57\" stroke-width=\"1\"><line x1=\"64\" y1=\"111.6\""),
            std::string::npos)
      << svg;
  // Without r-bar the picture is today's.
  s.rbar.clear();
  EXPECT_EQ(written(write_depth_svg, s).find("eps-"), std::string::npos);
}

}  // namespace
}  // namespace velmar::selection
