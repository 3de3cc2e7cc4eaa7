#include "selection/tree_statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "datafiles/readers.hpp"
#include "files/lines.hpp"
#include "selection/tree_log.hpp"
#include "selection/tree_run.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::selection {
namespace {

TEST(TreesAndCores, FromTheIdentifier) {
  const IdsRule none{};
  const IdsRule counts{IdsRule::Kind::Counts, 3, 2, 1};
  const IdsRule no_site{IdsRule::Kind::Counts, 0, 1, 1};
  const IdsRule automatic{IdsRule::Kind::Auto};
  struct Case {
    const char* id;
    IdsRule rule;
    const char* tree;
    const char* core;
  };
  const Case cases[] = {
      {"CAM011  ", counts, "CAM01", "1"},
      {"712101", counts, "71210", "1"},
      {"CA", counts, "CA", ""},           // shorter than site and tree
      {"CAM0123", counts, "CAM01", "2"},  // what follows the core is not read
      {" 12", no_site, "1", "2"},         // a leading blank is not a character
      {"01A", automatic, "01", "A"},
      {"CAM01AB ", automatic, "CAM01", "AB"},
      {"CAM011", automatic, "CAM01", "1"},
      {"AB1", automatic, "AB1", ""},  // one digit is the tree's number
      {"ABC", automatic, "ABC", ""},  // letters alone are the tree
      {"X 1", none, "X 1", ""},
  };
  for (const Case& c : cases) {
    const TreeCore tc = tree_core_of(c.id, c.rule);
    EXPECT_EQ(tc.tree, c.tree) << c.id;
    EXPECT_EQ(tc.core, c.core) << c.id;
  }
  const Grouping g = group_trees({{"B", "1"}, {"A", "1"}, {"B", "2"}});
  EXPECT_EQ(g.tree_of, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(g.trees(), 2);
}

// Three trees of 2, 2 and 1 cores (A1 A2, B1 B2, C1: series 0 to 4), one
// window, every pair sharing its years, with these correlations:
//
//   within trees: A1-A2 .8, B1-B2 .6            rbar_wt = .7
//   between: A1-B1 .4 A1-B2 .3 A1-C1 .2 A2-B1 .5 A2-B2 .4 A2-C1 .3
//            B1-C1 .2 B2-C1 .1: sum 2.4 / 8    rbar_bt = .3
//
// c_A = c_B = .5 + sqrt(.25 + 2) = 2, c_C = 1; c_eff = 3 / (1/2 + 1/2 + 1)
// = 1.5; r_eff = .3 / (.7 + .3 / 1.5) = 1/3. EPS of the 3 trees = 3 (1/3) /
// (1 + 2/3) = .6. SSS of trees A and C alone (n = 2 of N = 3) = 2 (1 + 2/3)
// / (3 (1 + 1/3)) = 5/6.
std::vector<PairCorrelation> three_trees() {
  return {{0, 1, .8}, {2, 3, .6}, {0, 2, .4}, {0, 3, .3}, {0, 4, .2},
          {1, 2, .5}, {1, 3, .4}, {1, 4, .3}, {2, 4, .2}, {3, 4, .1}};
}
const Grouping kThreeTrees = group_trees({{"A", "1"}, {"A", "2"}, {"B", "1"}, {"B", "2"}, {"C", "1"}});

TEST(TreeFigures, WorkedExampleByHand) {
  const TreeWindow w = tree_window(three_trees(), kThreeTrees);
  EXPECT_EQ(w.trees, 3);
  EXPECT_NEAR(*w.rbar_bt, 0.3, 1e-12);
  EXPECT_NEAR(*w.rbar_wt, 0.7, 1e-12);
  EXPECT_NEAR(*w.c_eff, 1.5, 1e-12);
  EXPECT_NEAR(*w.r_eff, 1.0 / 3, 1e-12);
  EXPECT_NEAR(*eps(3, *w.r_eff), 0.6, 1e-12);
  EXPECT_NEAR(*sss(2, 3, w.r_eff), 5.0 / 6, 1e-12);
  EXPECT_EQ(*sss(3, 3, w.r_eff), 1.0);
  EXPECT_FALSE(sss(2, 3, std::nullopt));
}

TEST(TreeFigures, WhoIsCounted) {
  // Without tree identity r_eff is the mean of every pair.
  const TreeWindow each = tree_window(three_trees(), one_tree_each(5));
  EXPECT_NEAR(*each.r_eff, 3.8 / 10, 1e-12);
  EXPECT_FALSE(each.rbar_wt);
  EXPECT_EQ(each.trees, 5);
  // Tree C without a pair to another tree is not counted, and neither are
  // B's pairs within: only A's .8 enters rbar_wt, and c_eff is c_A alone.
  const Grouping g = group_trees({{"A", "1"}, {"A", "2"}, {"B", "1"}, {"C", "1"}, {"C", "2"}});
  const std::vector<PairCorrelation> pairs = {{0, 1, .8}, {3, 4, .6}, {0, 2, .4}, {1, 2, .5}};
  const TreeWindow w = tree_window(pairs, g);
  EXPECT_EQ(w.trees, 2);
  EXPECT_NEAR(*w.rbar_bt, 0.45, 1e-12);
  EXPECT_NEAR(*w.rbar_wt, 0.8, 1e-12);
  EXPECT_NEAR(*w.c_eff, 2 / (1 / 2.0 + 1), 1e-12);
  // No pair between trees: no figure at all.
  EXPECT_FALSE(tree_window({{0, 1, .8}}, g).r_eff);
}

// Five series over 60 years, values from a fixed generator.
Collection five_series() {
  Collection c;
  std::uint32_t state = 12345;
  for (int s = 0; s < 5; ++s) {
    SeriesValues v{1900 + 3 * s, {}};
    for (int k = 0; k < 60 - 3 * s; ++k) {
      state = state * 1664525u + 1013904223u;
      v.values.push_back(0.5f + float(state >> 8) / float(1u << 24));
    }
    c.push_back(v);
  }
  return c;
}

TEST(TreeFigures, SelectionOfEverySeriesKeepsSssOne) {
  const Collection c = five_series();
  SeriesTable rows;
  const IdsRule rule{IdsRule::Kind::Counts, 0, 1, 1};
  for (int i = 1; i <= 5; ++i) rows[i].id = std::string(i <= 2 ? "A" : i <= 4 ? "B" : "C") + std::to_string(i);
  const TreeFigures f = compute_tree_figures(c, rows, 5, {1900, 1959}, rule);
  const TreeSelection all = tree_selection(c, f, {1900, 1959}, std::vector<bool>(5, true));
  int judged = 0;
  for (std::size_t k = 0; k < all.sss.size(); ++k) {
    if (!all.sss[k]) continue;
    ++judged;
    EXPECT_EQ(*all.sss[k], 1.0) << 1900 + k;
  }
  EXPECT_EQ(judged, 60);
  // Trees, not cores: A covers 1900 on, B 1906, C 1912.
  EXPECT_EQ(f.trees_collection[0], 1);
  EXPECT_EQ(f.trees_collection[6], 2);
  EXPECT_EQ(f.trees_collection[59], 3);
  const TreeSelection some = tree_selection(c, f, {1900, 1959}, {true, true, false, false, true});
  EXPECT_EQ(some.trees[59], 2);
}

TEST(TreeFigures, WithoutTreesEffectiveRbarIsRbar) {
  const Collection c = five_series();
  SeriesTable rows;
  const TreeFigures f = compute_tree_figures(c, rows, 5, {1900, 1959}, IdsRule{});
  const auto rbar = running_rbar(c, 1900, 1959);
  ASSERT_EQ(f.r_eff.size(), rbar.size());
  for (std::size_t k = 0; k < rbar.size(); ++k) {
    ASSERT_EQ(f.r_eff[k].has_value(), rbar[k].has_value());
    if (rbar[k]) {
      EXPECT_NEAR(*f.r_eff[k], *rbar[k], 1e-15);
    }
  }
}

// A report may list more series than the data file gives values for; the
// selection counts those rows in trees too, so each has one.
TEST(TreeFigures, RowsWithoutValuesStillHaveATree) {
  const Collection c = five_series();
  SeriesTable rows;
  for (int i = 1; i <= 7; ++i) rows[i].id = "T" + std::to_string(i) + "A";
  const TreeFigures f = compute_tree_figures(c, rows, 7, {1900, 1959}, IdsRule{IdsRule::Kind::Auto});
  ASSERT_EQ(f.members.size(), 7u);
  EXPECT_EQ(f.grouping.tree_of.size(), 7u);
  EXPECT_EQ(f.members[6].tree, "T7");
  // The file's words come first; a series it names no tree for takes the
  // identifier's.
  const TreeFigures said = compute_tree_figures(c, rows, 7, {1900, 1959}, IdsRule{IdsRule::Kind::Auto}, {},
                                                {{"E1", "S1"}, {"", "S2"}, {"E1", ""}});
  EXPECT_EQ(said.members[0].tree + "/" + said.members[0].core, "E1/S1");
  EXPECT_EQ(said.members[1].tree + "/" + said.members[1].core, "T2/A");
  EXPECT_EQ(said.grouping.tree_of[0], said.grouping.tree_of[2]);
  // Blank identifiers name no tree: each such series stands alone.
  rows[3].id = rows[4].id = "        ";
  const TreeFigures blank = compute_tree_figures(c, rows, 7, {1900, 1959}, IdsRule{IdsRule::Kind::Auto});
  EXPECT_NE(blank.grouping.tree_of[2], blank.grouping.tree_of[3]);
}

// Five series sharing a common signal, 60 to 48 years from 1900, 1903, ...
// 1912: five series cover 1912-1959. Never taking the fifth (shorter than
// the exclude length), no target keeps SSS 1 there; the search ends at the
// deepest depth and names those years.
TEST(SssTarget, NotKeptWhereASeriesIsNeverTaken) {
  Collection c;
  SeriesTable rows;
  std::uint32_t state = 99;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  };
  std::vector<float> common;
  for (int k = 0; k < 60; ++k) common.push_back(next());
  for (int s = 0; s < 5; ++s) {
    SeriesValues v{1900 + 3 * s, {}};
    for (int k = 3 * s; k < 60; ++k) v.values.push_back(1 + common[static_cast<std::size_t>(k)] + 0.3f * next());
    c.push_back(v);
    rows[s + 1].id = "S" + std::to_string(s + 1);
    rows[s + 1].first = v.first;
    rows[s + 1].last = v.last();
    rows[s + 1].length = static_cast<int>(v.values.size());
    rows[s + 1].score = float(s + 1);
  }
  const YearSpan span{1900, 1959};
  const TreeFigures f = compute_tree_figures(c, rows, 5, span, IdsRule{});
  Parameters p;
  p.include_length = 1000;
  p.exclude_length = 50;
  const SssTarget never = target_for_sss(1.0, c, f, span, 5, p, rows, false);
  EXPECT_EQ(never.target, 5);
  EXPECT_FALSE(never.reached);
  EXPECT_EQ(never.not_kept, (std::vector<std::pair<int, int>>{{1912, 1959}}));
  ASSERT_TRUE(never.lowest);
  EXPECT_LT(*never.lowest, 1.0);
  // Taking every series, the deepest target keeps SSS 1.
  p.exclude_length = 0;
  const SssTarget all = target_for_sss(1.0, c, f, span, 5, p, rows, false);
  EXPECT_TRUE(all.reached);
  EXPECT_TRUE(all.not_kept.empty());
  EXPECT_EQ(*all.lowest, 1.0);
}

TEST(ReliablePeriod, FromTheFirstYearThatHoldsToTheEnd) {
  using Years = std::vector<std::optional<double>>;
  const Years eps_years{.9, .8, .86, .9, .85};
  const Years sss_years{1, 1, 1, .84, 1};
  const Years none_at_end{.9, .9, std::nullopt};
  EXPECT_EQ(reliable_from({&eps_years}, .85), 2);
  EXPECT_EQ(reliable_from({&eps_years, &sss_years}, .85), 4);
  EXPECT_EQ(reliable_from({&eps_years}, .95), std::nullopt);
  EXPECT_EQ(reliable_from({&none_at_end}, .85), std::nullopt);
}

TEST(Biweight, OneStepFromTheMedian) {
  // Median 1.05, MAD .05, so 3.0 (u = 4.33) weighs nothing; 1.0 and 1.1
  // weigh (1 - (1/9)^2)^2, .9 weighs (1 - (1/3)^2)^2 (the 1e-6 aside).
  EXPECT_NEAR(*biweight_mean({1.0, 1.1, 0.9, 1.05, 3.0}), 1.0183193873921015, 1e-12);
  EXPECT_EQ(*biweight_mean({0.7}), 0.7);
  EXPECT_NEAR(*biweight_mean({1.0, 2.0}), 1.5, 1e-12);
  EXPECT_FALSE(biweight_mean({}));
}

struct NoDiagnostics final : console::Diagnostics {
  void line(std::string_view) override {}
  [[noreturn]] void fatal(std::string_view message) override { throw std::runtime_error(std::string(message)); }
};

TEST(Chronology, ReadsBackThroughTheIndexReader) {
  // Two cores of one tree and one of another, 1895 to 1921, the second core
  // left out.
  Collection c{{1895, std::vector<float>(27, 1.25f)}, {1898, std::vector<float>(20, 0.75f)}, {1900, {}}};
  for (int k = 0; k < 22; ++k) c[2].values.push_back(k == 3 ? 0.0625f : 1.0f + 0.01f * float(k));
  const Grouping g = group_trees({{"A", "1"}, {"A", "2"}, {"B", "1"}});
  const std::vector<bool> chosen{true, false, true};
  const std::vector<ChronologyYear> years = chronology(c, g, chosen, 1890, 1925);
  EXPECT_EQ(years[1900 - 1890].cores, 2);
  EXPECT_EQ(years[1900 - 1890].trees, 2);
  EXPECT_FALSE(years[0].mean);
  const std::string index = chronology_index(years, "dir/site.crn");
  ASSERT_FALSE(index.empty());
  EXPECT_EQ(index.substr(0, 6), "SITEMN");

  auto file = console::LineFile::from_text(index);
  NoDiagnostics diag;
  for (bool mean : {true, false}) {
    datafiles::SeriesRecord rec;
    datafiles::ValueBuffer values;
    datafiles::TRRW(diag, *file, rec, values, datafiles::DecadeLayout::Index);
    ASSERT_EQ(rec.first_year, 1895) << mean;
    ASSERT_EQ(rec.length, 1921 - 1895 + 1) << mean;
    for (int k = 1; k <= rec.length; ++k) {
      const ChronologyYear& y = years[static_cast<std::size_t>(1895 - 1890 + k - 1)];
      const double want = std::round(*(mean ? y.mean : y.biweight) * 1000) / 1000;
      EXPECT_NEAR(values[k], want, 1e-6) << y.year;
    }
  }
  // The counts are the cores of each year: 1903 is pair 4 of the line 1900.
  const std::size_t line1900 = index.find("SITEMN1900");
  ASSERT_NE(line1900, std::string::npos);
  EXPECT_EQ(index.substr(line1900 + 10 + 3 * 7, 7), " 656  2");
  // A value the index layout cannot hold writes no file.
  std::vector<ChronologyYear> wide = years;
  wide[10].mean = 9.9905;
  EXPECT_TRUE(chronology_index(wide, "x").empty());
}

}  // namespace
}  // namespace velmar::selection
