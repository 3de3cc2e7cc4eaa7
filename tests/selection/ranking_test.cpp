/*
 * Checks how RANKSC turns the ranks by length, correlation and sensitivity into scores scaled to a
 * mean of 1000, lower being better, and what it asks, shows and logs on the way. A RankRun holds
 * canned replies and the tables; a test fills the rows from 1 up, sets weights if it needs them,
 * calls RANKSC, then reads scores from the rows, cut-offs from the parameters and text from the
 * log or the screen. Where the report's columns count, rank_report_columns runs first and fills
 * the order tables, which RANKSC leaves as the identity again.
 */
#include "selection/ranking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sstream>
#include <string>

#include "selection_fixture.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {
namespace {

using testing::LogLines;

// Members are initialised in the order they are declared: con is built from out and in, and asked
// from con, so the three groups must keep this order.
struct RankRun {
  std::ostringstream out;
  std::istringstream in;
  console::Console con{out, in};
  LogLines log;
  SeriesTable rows;
  OrderTables orders;
  Parameters p;
  AskedLengths asked{con};
  // The replies are the whole keyboard input: the first answers the length to include from, the
  // second the length to exclude below. An empty line takes the default.
  explicit RankRun(const std::string& replies) : in(replies) { orders.reset(); }
  // What the screen shows, with line ends as plain LF.
  std::string screen() const {
    std::string s = out.str();
    std::erase(s, '\r');
    return s;
  }
  // Rows count from 1, so ls[0] goes to row 1. Nothing but the length is set.
  void lengths(const std::vector<int>& ls) {
    for (std::size_t i = 0; i < ls.size(); ++i) rows[static_cast<int>(i) + 1].length = ls[i];
  }
};

// Slots 1 to n must hold their own number after a ranking. A failed ASSERT leaves this helper but
// not the test that called it, so later checks there still run.
void expect_identity(const OrderTables& o, int n) {
  for (int k = 1; k <= n; ++k) {
    ASSERT_EQ(o.length[k], k);
    ASSERT_EQ(o.corr[k], k);
    ASSERT_EQ(o.sens[k], k);
    ASSERT_EQ(o.score[k], k);
  }
}

// Longest first gives rows 2, 4, 1, 3 the ranks 1 to 4. The ranks add up to 10, and 4 series at a
// mean of 1000 make 4000, so one rank is worth 400 points.
TEST(Ranksc, FourSeriesByLengthScore400To1600) {
  RankRun r("\n\n");
  r.lengths({30, 50, 20, 40});
  RANKSC(r.log, 4, r.rows, r.orders, false, r.p, r.asked);
  EXPECT_EQ(r.log.text(),
            "\n"
            "Sequence number and LENGTH, ranked\n"
            "   2   50   4   40   1   30   3   20\n"
            "\n"
            "(No long series are automatically included)\n"
            "\n"
            "(No short series are automatically excluded)\n"
            "\n"
            "Sequence number and SCORE, ranked (low score is better)\n"
            "    2   400.    4   800.    1  1200.    3  1600.\n");
  EXPECT_EQ(r.rows[1].score, 1200.0f);
  EXPECT_EQ(r.rows[2].score, 400.0f);
  EXPECT_EQ(r.rows[3].score, 1600.0f);
  EXPECT_EQ(r.rows[4].score, 800.0f);
  expect_identity(r.orders, 4);
  EXPECT_EQ(r.p.include_length, 51);  // longest plus one: nothing qualifies
  // The empty second reply leaves 0, and no length is below that.
  EXPECT_EQ(r.p.exclude_length, 0);
  EXPECT_NE(r.screen().find("\nLength of series in years, ordered long to short, ten per line:\n"
                            "    50     40     30     20\n"),
            std::string::npos)
      << r.screen();
  EXPECT_EQ(r.screen().find("Length of shorter series"), std::string::npos);
}

struct WeightCase {
  float length, corr;
  // False leaves correlation out of the score whatever its weight: the case 0, 1.5, false scores
  // 1000 throughout.
  bool report;
  std::vector<float> scores;  // rows 1..4, lengths 30, 50, 20, 40, correlation rising with the row
};

class ScoreWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(ScoreWeights, NormaliseToMean1000) {
  const WeightCase& c = GetParam();
  RankRun r("\n\n");
  r.lengths({30, 50, 20, 40});
  for (int i = 1; i <= 4; ++i) r.rows[i].corr = 0.1f * static_cast<float>(i);
  r.p.length_weight = c.length;
  r.p.corr_weight = c.corr;
  // Set to zero outright, so that the expected scores rest on the two weights of the case alone.
  r.p.sens_weight = 0.0f;
  // The correlation ranks must be in the order tables before RANKSC weighs them.
  if (c.report) rank_report_columns(4, r.rows, r.orders);
  RANKSC(r.log, 4, r.rows, r.orders, c.report, r.p, r.asked);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(r.rows[i].score, c.scores[i - 1]) << "row " << i;
  expect_identity(r.orders, 4);
}

// With weight -1 the raw scores are -3, -1, -4, -2 with sum -10; the factor 4000 / -10 = -400
// brings back 1200, 400, 1600, 800. With 2.5 the sum is 25 and the factor 160, which gives the
// same scores.
INSTANTIATE_TEST_SUITE_P(Ranksc, ScoreWeights,
                         ::testing::Values(WeightCase{1.0f, 0.0f, false, {1200, 400, 1600, 800}},
                                           // The factor changes sign with the weight.
                                           WeightCase{-1.0f, 0.0f, false, {1200, 400, 1600, 800}},
                                           WeightCase{2.5f, 0.0f, false, {1200, 400, 1600, 800}},
                                           // Nothing to normalise by: every series scores the mean.
                                           WeightCase{0.0f, 0.0f, false, {1000, 1000, 1000, 1000}},
                                           WeightCase{0.0f, 1.5f, false, {1000, 1000, 1000, 1000}},
                                           // Length ranks 3,1,4,2 against correlation ranks 4,3,2,1 cancel exactly.
                                           WeightCase{1.0f, -1.0f, true, {1000, 1000, 1000, 1000}},
                                           // Correlation alone: row 4 highest, rank sum 10.
                                           WeightCase{0.0f, 1.5f, true, {1600, 1200, 800, 400}}));

// Forty series with a report, ranked with the given weights; the scores in
// series order.
std::vector<float> scores_of_forty(float length, float corr, float sens) {
  RankRun r("\n\n");
  constexpr int n = 40;
  for (int i = 1; i <= n; ++i) {
    // 37 shares no factor with 200, nor 13 with 50, so the forty lengths and correlations are all
    // distinct. The sensitivities repeat after 30 rows: rows 1 and 31 both get 0.07, so ties are
    // covered too.
    r.rows[i].length = 100 + (i * 37) % 200;
    r.rows[i].corr = 0.01f * static_cast<float>((i * 13) % 50);
    r.rows[i].sens = 0.01f * static_cast<float>((i * 7) % 30);
  }
  r.p.length_weight = length;
  r.p.corr_weight = corr;
  r.p.sens_weight = sens;
  rank_report_columns(n, r.rows, r.orders);
  RANKSC(r.log, n, r.rows, r.orders, true, r.p, r.asked);
  std::vector<float> s;
  for (int i = 1; i <= n; ++i) s.push_back(r.rows[i].score);
  return s;
}

// Only the weights' proportions count: a power of two on all three gives
// the very same scores, however far it moves them from 1.
TEST(Ranksc, WeightsScaledByAPowerOfTwoScoreAlike) {
  const std::vector<float> plain = scores_of_forty(1.0f, 1.5f, 0.5f);
  // At 2^126 a rank of 4 times the weight is already 2^128, past the largest float; at 2^-140 the
  // weights are denormal but still exact. The comparison is for equality, so scaling may not cost
  // a single bit.
  for (int power : {-140, -126, -100, 100, 120, 126}) {
    const float f = std::ldexp(1.0f, power);
    EXPECT_EQ(scores_of_forty(f, 1.5f * f, 0.5f * f), plain) << "2^" << power;
  }
}

// Weights at the ends of the reals: every score a real number, in the
// order their proportions give.
TEST(Ranksc, ExtremeWeightsGiveRealScores) {
  const std::vector<float> plain = scores_of_forty(1.0f, 1.5f, 0.5f);
  struct Case {
    float length, corr, sens;
    // True where the weights keep the 1 : 1.5 : 0.5 of the plain run. At 1e-44 a float has so few
    // steps left that the three weights become 7, 11 and 4 of them, which is another proportion.
    bool same_order;
  };
  for (const Case& c : {Case{1e36f, 1.5e36f, 0.5e36f, true}, Case{1e38f, 1.5e38f, 0.5e38f, true},
                        Case{3e38f, 3e38f, 3e38f, false}, Case{1e-44f, 1.5e-44f, 0.5e-44f, false}}) {
    const std::vector<float> s = scores_of_forty(c.length, c.corr, c.sens);
    for (std::size_t i = 0; i < s.size(); ++i) {
      ASSERT_TRUE(std::isfinite(s[i])) << c.length << " row " << i + 1;
      if (c.same_order) {
        // The tolerance is relative because decimal weights such as 1.5e36 are rounded to floats,
        // which shifts their proportions slightly.
        EXPECT_NEAR(s[i], plain[i], plain[i] * 1e-5f) << c.length << " row " << i + 1;
      }
    }
  }
}

// Length against correlation cancel but for a tiny sensitivity weight: raw
// scores -1, 1 and t over a sum of t ask for scores far past the reals (and
// for t a denormal, a factor past them too). They stay real, lowest first.
TEST(Ranksc, WeightsThatAllButCancelGiveRealScores) {
  for (float tiny : {1e-38f, 1e-44f}) {
    RankRun r("\n\n");
    r.lengths({300, 200, 100});
    // The length ranks are 1, 2, 3, the correlation ranks 2, 1, 3 and the sensitivity ranks 3, 2,
    // 1. Row 3 is thus 3 - 3 + t = t, while in rows 1 and 2 the multiples of t vanish beside -1
    // and 1.
    const float corr[] = {0.2f, 0.3f, 0.1f}, sens[] = {0.1f, 0.2f, 0.3f};
    for (int i = 1; i <= 3; ++i) {
      r.rows[i].corr = corr[i - 1];
      r.rows[i].sens = sens[i - 1];
    }
    r.p.length_weight = 1.0f;
    r.p.corr_weight = -1.0f;
    r.p.sens_weight = tiny;
    rank_report_columns(3, r.rows, r.orders);
    RANKSC(r.log, 3, r.rows, r.orders, true, r.p, r.asked);
    // -1 / 1e-38 * 3000 is about -3e41, beyond the largest float of about 3.4e38, so the score is
    // held at the end of the range.
    EXPECT_EQ(r.rows[1].score, -std::numeric_limits<float>::max()) << tiny;
    EXPECT_EQ(r.rows[2].score, std::numeric_limits<float>::max()) << tiny;
    EXPECT_NEAR(r.rows[3].score, 3000.0f, 1.0f) << tiny;
  }
}

TEST(Ranksc, WithReportLogsCorrelationAndSensitivity) {
  RankRun r("250\n150\n");
  r.lengths({100, 200, 300});
  r.rows[1].corr = 0.5f;
  r.rows[2].corr = -0.123f;
  r.rows[3].corr = 0.7f;
  r.rows[1].sens = 0.2f;
  r.rows[2].sens = 0.3f;
  r.rows[3].sens = 0.1f;
  rank_report_columns(3, r.rows, r.orders);
  // Highest value first: row 3 has correlation 0.7 and row 2 sensitivity 0.3. This has to be
  // checked before RANKSC, which puts the tables back.
  EXPECT_EQ(r.orders.corr[1], 3);
  EXPECT_EQ(r.orders.sens[1], 2);
  RANKSC(r.log, 3, r.rows, r.orders, true, r.p, r.asked);
  // Row number and value stand without a blank between them: "   30.700" is row 3 with 0.700, and
  // "   2-.123" is row 2 with -0.123, whose leading zero gives way to the sign. Rows 2 and 1 tie
  // at 1167, and the log fixes which comes first.
  EXPECT_EQ(r.log.text(),
            "\n"
            "Sequence number and LENGTH, ranked\n"
            "   3  300   2  200   1  100\n"
            "\n"
            "Sequence number and CORRELATION, ranked\n"
            "   30.700   10.500   2-.123\n"
            "\n"
            "Sequence number and SENSITIVITY, ranked\n"
            "   20.300   10.200   30.100\n"
            "\n"
            "Series of length  250 or more are included\n"
            "\n"
            "Series shorter than  150 are excluded\n"
            "\n"
            "Sequence number and SCORE, ranked (low score is better)\n"
            "    3   667.    2  1167.    1  1167.\n");
  EXPECT_EQ(r.p.include_length, 250);
  EXPECT_EQ(r.p.exclude_length, 150);
  // Raw 7, 7, 4 over a sum of 18, times 3000.
  EXPECT_FLOAT_EQ(r.rows[1].score, 7.0f * 3000.0f / 18.0f);
  EXPECT_FLOAT_EQ(r.rows[3].score, 4.0f * 3000.0f / 18.0f);
  EXPECT_EQ(r.rows[2].corr, -0.123f);  // the columns stay in series order
  expect_identity(r.orders, 3);
}

struct LengthAnswer {
  const char* replies;
  const char* include_line;
  const char* exclude_line;
  int include, exclude;
};

class LengthQuestions : public ::testing::TestWithParam<LengthAnswer> {};

TEST_P(LengthQuestions, LogWhatTheyDo) {
  const LengthAnswer& c = GetParam();
  RankRun r(c.replies);
  r.lengths({100, 200, 300});
  RANKSC(r.log, 3, r.rows, r.orders, false, r.p, r.asked);
  // Without a report the log is a blank, a heading, one line of ranks, a blank, the include line,
  // a blank and the exclude line, hence 4 and 6. A report's two extra rankings would move both
  // down by six.
  EXPECT_EQ(r.log.lines.at(4), c.include_line);
  EXPECT_EQ(r.log.lines.at(6), c.exclude_line);
  EXPECT_EQ(r.p.include_length, c.include);
  EXPECT_EQ(r.p.exclude_length, c.exclude);
}

// Including takes in the length itself, so 300 admits the longest series; excluding does not, so
// 100 drops none and 101 drops one. A reply of -5 to the first question becomes longest plus one,
// but to the second it is kept as given.
INSTANTIATE_TEST_SUITE_P(Ranksc, LengthQuestions,
                         ::testing::Values(LengthAnswer{"300\n100\n", "Series of length  300 or more are included",
                                                        "(No short series are automatically excluded)", 300, 100},
                                           LengthAnswer{"301\n101\n", "(No long series are automatically included)",
                                                        "Series shorter than  101 are excluded", 301, 101},
                                           LengthAnswer{"-5\n-5\n", "(No long series are automatically included)",
                                                        "(No short series are automatically excluded)", 301, -5},
                                           LengthAnswer{"x\n\n\n", "(No long series are automatically included)",
                                                        "(No short series are automatically excluded)", 301, 0}));

// Each list holds 160 lengths at most: of 1 to 170 the first shows 170 down to 11, the second 160
// down to 1.
TEST(Ranksc, MoreThan160SeriesShowsBothLengthLists) {
  RankRun r("\n\n");
  std::vector<int> ls;
  for (int i = 1; i <= 170; ++i) ls.push_back(i);
  r.lengths(ls);
  RANKSC(r.log, 170, r.rows, r.orders, false, r.p, r.asked);
  const std::string s = r.screen();
  // The longest 160 end at 11; the shortest 160 start at 160.
  EXPECT_NE(s.find("\n    20     19     18     17     16     15     14     13     12     11\n\n"
                   "Include all series"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\nLength of shorter series in years, ten per line:\n"
                   "   160    159"),
            std::string::npos);
  EXPECT_NE(s.find("      2      1\n\nExclude all series shorter"), std::string::npos);
  // Row 170 is the longest and has rank 1; the ranks add up to 170 * 171 / 2 = 14535. The expected
  // value divides in float and multiplies in double because the comparison is exact.
  EXPECT_EQ(r.rows[170].score, static_cast<float>(double(170.0f / 14535.0f) * 1000.0));
}

// The log keeps its line positions with no series at all, and the reply 5 is logged as excluding
// nothing.
TEST(Ranksc, NoSeriesAsksAndLogsWithoutLookingPastTheTable) {
  RankRun r("\n5\n");
  RANKSC(r.log, 0, r.rows, r.orders, false, r.p, r.asked);
  EXPECT_EQ(r.log.lines.at(4), "(No long series are automatically included)");
  EXPECT_EQ(r.log.lines.at(6), "(No short series are automatically excluded)");
}

}  // namespace
}  // namespace velmar::selection
