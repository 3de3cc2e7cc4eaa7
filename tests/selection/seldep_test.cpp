#include "selection/seldep.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "recount_selection.hpp"
#include "selection_fixture.hpp"

namespace velmar::selection {
namespace {

using testing::row;

struct Outcome {
  std::string status;  // one letter per row
  SelectionCounts counts;
  std::vector<int> depth;  // first..last
};

// OneTreeEach: depth counted in trees, every row a tree of its own, which
// must select as counting series does.
enum class Way { Incremental, Recount, OneTreeEach };

Parameters params(int target, int include, int exclude) {
  return Parameters{.target = target, .include_length = include, .exclude_length = exclude};
}

Outcome select(const std::vector<SeriesRow>& list, int first, int last, int target, int include, int exclude,
               Way way = Way::Incremental) {
  SeriesTable rows;
  testing::fill(rows, list);
  const int ns = static_cast<int>(list.size());
  const YearSpan span{first, last};
  const Parameters p = params(target, include, exclude);
  YearTable years;
  SelectionStatus status('_');
  std::vector<int> own_trees;
  for (int i = 0; i < ns; ++i) own_trees.push_back(i);
  const std::vector<int>* trees = way == Way::OneTreeEach ? &own_trees : nullptr;
  DEPCNT(span, ns, years.depth, status, rows, 'A', trees);
  Outcome o;
  o.counts = way == Way::Recount ? testing::select_series_recount(span, ns, p, years, rows, status)
                                 : select_series(span, ns, p, years, rows, status, trees);
  for (int i = 1; i <= ns; ++i) o.status += status[i];
  for (int y = first; y <= last; ++y) o.depth.push_back(years.depth[span.position(y)]);
  return o;
}

std::vector<SeriesRow> example() { return testing::example_rows(); }

TEST(Selection, ExampleTakesRowsOneTwoForDepthAndFourByIteration) {
  for (Way way : {Way::Incremental, Way::Recount}) {
    const Outcome o = select(example(), 1600, 1709, 2, 111, 0, way);
    EXPECT_EQ(o.status, "NNXNX");
    EXPECT_EQ(o.counts.iterations, 2);
    EXPECT_EQ(o.counts.by_length, 0);
    EXPECT_EQ(o.counts.by_depth, 3);
    EXPECT_EQ(o.depth, std::vector<int>(110, 2));
  }
}

TEST(Selection, YearStatusComesFromTheCollectionDepth) {
  SeriesTable rows;
  testing::fill(rows, example());
  YearTable years;
  SelectionStatus status('_');
  DEPCNT(YearSpan{1600, 1709}, 5, years.depth, status, rows, 'A');
  EXPECT_EQ(years.depth[1], 2);
  EXPECT_EQ(years.depth[31], 3);
  EXPECT_EQ(years.depth[110], 4);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(status[i], 'X');
  select_series(YearSpan{1600, 1709}, 5, params(3, 111, 0), years, rows, status);
  EXPECT_EQ(years.status[1], '<');
  EXPECT_EQ(years.status[31], '=');
  EXPECT_EQ(years.status[81], '>');
}

// Ten series, each starting ten years after the one before; later ones score better.
std::vector<SeriesRow> staircase() {
  std::vector<SeriesRow> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(
        row(std::string(1, static_cast<char>('A' + i)), 1 + 10 * i, 40 + 10 * i, 10.0f - static_cast<float>(i)));
  return rows;
}

struct EdgeCase {
  const char* name;
  std::vector<SeriesRow> rows;
  int first, last, target, include, exclude;
  const char* status;
  int iterations, by_length, by_depth;
};

class SelectionEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SelectionEdges, SelectAsTheRulesSay) {
  const EdgeCase& c = GetParam();
  for (Way way : {Way::Incremental, Way::Recount}) {
    const Outcome o = select(c.rows, c.first, c.last, c.target, c.include, c.exclude, way);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.counts.iterations, c.iterations);
    EXPECT_EQ(o.counts.by_length, c.by_length);
    EXPECT_EQ(o.counts.by_depth, c.by_depth);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Selection, SelectionEdges,
    ::testing::Values(
        // Every year below the target: step 6 takes everything, one idle iteration.
        EdgeCase{"TargetAboveEveryDepth", example(), 1600, 1709, 10, 111, 0, "NNNNN", 1, 0, 5},
        // ...except the series shorter than the exclude length.
        EdgeCase{"TargetAboveEveryDepthExcludeShort", example(), 1600, 1709, 10, 111, 40, "NNNNX", 1, 0, 4},
        // No year is ever under a target of 0: only the long ones.
        EdgeCase{"TargetZero", example(), 1600, 1709, 0, 100, 0, "XLXXX", 1, 1, 0},
        EdgeCase{"EqualScoresEarlierRowWins",
                 {row("A", 1, 10, 1), row("C", 6, 15, 100), row("D", 6, 15, 100)},
                 1,
                 15,
                 1,
                 99,
                 0,
                 "NNX",
                 2,
                 0,
                 2},
        EdgeCase{"EqualScoresEarlierRowWinsReversedIds",
                 {row("A", 1, 10, 1), row("D", 6, 15, 100), row("C", 6, 15, 100.0001f)},
                 1,
                 15,
                 1,
                 99,
                 0,
                 "NNX",
                 2,
                 0,
                 2},
        // Years 11-15 only a short series could help: they stay below and
        // the scan goes on to 16.
        EdgeCase{"YearOnlyShortSeriesCouldHelp",
                 {row("A", 1, 10, 300), row("B", 11, 15, 1), row("C", 16, 25, 200), row("D", 16, 25, 100)},
                 1,
                 25,
                 1,
                 99,
                 8,
                 "NXXN",
                 2,
                 0,
                 2},
        // Both cover years at the target and are taken, although together
        // they lift 5..10 above it.
        EdgeCase{"EqualYearTakesAll", {row("A", 1, 10, 5), row("B", 5, 20, 5)}, 1, 20, 1, 99, 0, "NN", 1, 0, 2},
        // Shorter than the exclude length but long enough for the include length.
        EdgeCase{"ShortSeriesSelectedForLength",
                 {row("A", 1, 10, 5), row("B", 1, 4, 5), row("C", 1, 3, 5)},
                 1,
                 10,
                 5,
                 4,
                 8,
                 "LLX",
                 1,
                 2,
                 0},
        // Rows 1-3 and 8-10 hold the thin ends; the iterations add the best
        // row for 41, 51 and 61 in turn and one more finds nothing.
        EdgeCase{"StaircaseAddsOneRowPerIteration", staircase(), 1, 130, 3, 999, 0, "NNNXNNNNNN", 4, 0, 9},
        // Scores at or above 8e12 are never taken.
        EdgeCase{"HugeScoreNeverTaken",
                 {row("A", 1, 10, 1), row("B", 11, 20, 8.0e12f), row("C", 11, 20, 9.0e12f)},
                 1,
                 20,
                 1,
                 99,
                 0,
                 "NXX",
                 1,
                 0,
                 1},
        // A row with no years (a gap in a report) covers nothing.
        EdgeCase{
            "RowWithoutYears", {SeriesRow{}, row("A", 1, 10, 2), row("B", 1, 10, 1)}, 1, 10, 1, 99, 0, "XXN", 2, 0, 1},
        EdgeCase{"NoSeries", {}, 32000, -32000, 20, 1, 0, "", 1, 0, 0}),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

// The incremental selection must agree with recounting every iteration,
// ties, exclusions, gaps and all.
TEST(Selection, IncrementalRecountAndOneTreeEachAgreeOnRandomCollections) {
  std::mt19937 rng(1652);
  for (int trial = 0; trial < 400; ++trial) {
    const int span = std::uniform_int_distribution<int>(1, 250)(rng);
    const int first = std::uniform_int_distribution<int>(-300, 1900)(rng);
    const int last = first + span - 1;
    const int ns = std::uniform_int_distribution<int>(0, 60)(rng);
    std::uniform_int_distribution<int> year(first - 5, last + 5);
    std::uniform_int_distribution<int> score(1, 12);  // few values: many ties
    std::vector<SeriesRow> rows;
    int longest = 0;
    for (int i = 0; i < ns; ++i) {
      int a = year(rng), b = year(rng);
      if (a > b) std::swap(a, b);
      SeriesRow r = row(std::string(1, static_cast<char>('A' + i % 26)), a, b, static_cast<float>(score(rng)) * 100.0f);
      if (trial % 7 == 0 && i % 5 == 0) r.score = 9.0e12f;
      if (trial % 11 == 0 && i % 6 == 0) r = SeriesRow{};
      longest = std::max(longest, r.length);
      rows.push_back(r);
    }
    const int target = std::uniform_int_distribution<int>(0, 10)(rng);
    const int include = trial % 3 == 0 ? std::uniform_int_distribution<int>(1, longest + 1)(rng) : longest + 1;
    const int exclude = trial % 2 == 0 ? std::uniform_int_distribution<int>(0, longest)(rng) : 0;
    const Outcome a = select(rows, first, last, target, include, exclude, Way::Incremental);
    for (Way way : {Way::Recount, Way::OneTreeEach}) {
      const Outcome b = select(rows, first, last, target, include, exclude, way);
      ASSERT_EQ(a.status, b.status) << "trial " << trial;
      ASSERT_EQ(a.counts.iterations, b.counts.iterations) << "trial " << trial;
      ASSERT_EQ(a.counts.by_depth, b.counts.by_depth) << "trial " << trial;
      ASSERT_EQ(a.counts.by_length, b.counts.by_length) << "trial " << trial;
      ASSERT_EQ(a.depth, b.depth) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace velmar::selection

namespace velmar::selection {
namespace {

// Trees A (two cores), B and C over 1600-1699, target 2 trees: counted in
// series the two cores of A fill it; counted in trees the second core of A
// raises no year, so B, next by score, is taken.
TEST(Selection, DepthInTreesTakesNoSecondCoreOfATreeForDepth) {
  SeriesTable rows;
  testing::fill(rows, {row("A1", 1600, 1699, 100), row("A2", 1600, 1699, 200), row("B1", 1600, 1699, 300),
                       row("C1", 1600, 1699, 400)});
  const std::vector<int> tree_of{0, 0, 1, 2};
  const YearSpan span{1600, 1699};
  const Parameters p = params(2, 101, 0);
  for (const std::vector<int>* trees : {static_cast<const std::vector<int>*>(nullptr), &tree_of}) {
    YearTable years;
    SelectionStatus status('_');
    DEPCNT(span, 4, years.depth, status, rows, 'A', trees);
    EXPECT_EQ(years.depth[1], trees ? 3 : 4);
    select_series(span, 4, p, years, rows, status, trees);
    std::string got;
    for (int i = 1; i <= 4; ++i) got += status[i];
    EXPECT_EQ(got, trees ? "NXNX" : "NNXX");
    EXPECT_EQ(years.depth[100], 2);
  }
}

// Trees A (A1, A2 by score) and B over 1600-1699, target 2: in series the
// collection oversupplies every year and the iterations take A2 and A1;
// in trees it is thin in every year, and one core of each tree is taken
// there, A's better one.
TEST(Selection, DepthInTreesTakesOneCoreATreeWhereTheCollectionIsThin) {
  SeriesTable rows;
  testing::fill(rows, {row("A1", 1600, 1699, 200), row("A2", 1600, 1699, 100), row("B1", 1600, 1699, 300)});
  const std::vector<int> tree_of{0, 0, 1};
  const YearSpan span{1600, 1699};
  for (const std::vector<int>* trees : {static_cast<const std::vector<int>*>(nullptr), &tree_of}) {
    YearTable years;
    SelectionStatus status('_');
    DEPCNT(span, 3, years.depth, status, rows, 'A', trees);
    const SelectionCounts c = select_series(span, 3, params(2, 101, 0), years, rows, status, trees);
    std::string got;
    for (int i = 1; i <= 3; ++i) got += status[i];
    EXPECT_EQ(got, trees ? "XNN" : "NNX");
    EXPECT_EQ(c.by_depth, 2);
    EXPECT_EQ(c.iterations, trees ? 1 : 3);
    EXPECT_EQ(years.depth[1], 2);
  }
}

}  // namespace
}  // namespace velmar::selection
