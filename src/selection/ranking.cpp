#include "selection/ranking.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <vector>

#include "selection/sorting.hpp"
#include "terminal/reply.hpp"

namespace velmar::selection {

namespace {

using RealColumn = console::Table<float, kMaxSeries>;
using IntColumn = console::Table<std::int32_t, kMaxSeries>;

// How many lengths the screen shows before each length question.
constexpr int kShown = 160;

// A column sorted together with its order table, rebuilt from the order:
// the sort moves both alike from series order, so entry k is the value of
// the row the order names at rank k.
// A column with room for n series.
template <class Column>
Column column(int n) {
  Column col;
  col.grow(n);
  return col;
}

RealColumn ranked(int n, const SeriesTable& rows, const OrderTable& order, float SeriesRow::*field) {
  RealColumn col = column<RealColumn>(n);
  for (int k = 1; k <= n; ++k) col[k] = rows[order[k]].*field;
  return col;
}

RealColumn series_order(int n, const SeriesTable& rows, float SeriesRow::*field) {
  RealColumn col = column<RealColumn>(n);
  for (int k = 1; k <= n; ++k) col[k] = rows[k].*field;
  return col;
}

// Sequence numbers, in a field of seq_width columns at least, each with its
// value; whole values in a field of value_width at least.
template <class Column>
std::vector<console::Item> pairs(int n, const OrderTable& order, const Column& values, int seq_width,
                                 int value_width = 0) {
  std::vector<console::Item> list;
  list.reserve(2 * static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    list.push_back(console::Wide{order[k], seq_width});
    if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(values[k])>>)
      list.push_back(console::Wide{values[k], value_width});
    else
      list.push_back(console::to_item(values[k]));
  }
  return list;
}

// When from is greater than to the list is empty, which covers a run with no series.
std::vector<console::Item> lengths(const IntColumn& list, int from, int to) {
  std::vector<console::Item> out;
  for (int k = from; k <= to; ++k) out.push_back(console::to_item(list[k]));
  return out;
}

// Every step of the score is exact under a power of two applied to all the
// weights, so bringing the largest near 1 leaves ordinary scores bit for bit
// and keeps huge or tiny weights from overflowing the sums or the factor.
double weight_scale(const Parameters& p, bool report) {
  float largest = std::fabs(p.length_weight);
  if (report) largest = std::max({largest, std::fabs(p.corr_weight), std::fabs(p.sens_weight)});
  if (largest == 0.0f) return 1.0;
  return std::ldexp(1.0, -std::ilogb(largest));
}

// Weights that nearly cancel can ask for scores past the largest real: they
// stop there, in their order, instead of becoming infinite.
float bounded(double score) { return static_cast<float>(std::clamp(score, double(-FLT_MAX), double(FLT_MAX))); }

}  // namespace

// Only the order tables are kept; RANKSC rebuilds the sorted columns from them.
void rank_report_columns(int n, SeriesTable& rows, OrderTables& orders) {
  RealColumn corr = series_order(n, rows, &SeriesRow::corr);
  SORTRI(n, corr, orders.corr, 'D');
  RealColumn sens = series_order(n, rows, &SeriesRow::sens);
  SORTRI(n, sens, orders.sens, 'D');
}

std::int32_t AskedLengths::include_length(const std::vector<console::Item>& longest) {
  std::int32_t include = 0;
  console::write_list(con_.screen, "/, ' Length of series in years, ordered long to short, ten per line:', /, (10I7)",
                      longest);
  console::write(con_.screen, "/, ' Include all series of what length and longer?'");
  console::ASKINT(con_, "        <CR> = None included automatically", include);
  return include;
}

std::int32_t AskedLengths::exclude_length(const std::vector<console::Item>& shortest) {
  std::int32_t exclude = 0;
  if (!shortest.empty())
    console::write_list(con_.screen, "/, ' Length of shorter series in years, ten per line:', /, (10I7)", shortest);
  console::write(con_.screen, "/, ' Exclude all series shorter than what length?'");
  console::ASKINT(con_, "        <CR> = None excluded automatically", exclude);
  return exclude;
}

void RANKSC(console::RecordSink& log, int n, SeriesTable& rows, OrderTables& orders, bool report, Parameters& p,
            LengthQuestions& questions) {
  IntColumn length_list = column<IntColumn>(n);
  for (int k = 1; k <= n; ++k) length_list[k] = rows[k].length;
  SORTII(n, length_list, orders.length, 'D');
  const std::int32_t longest = n >= 1 ? length_list[1] : 0;
  console::write_list(log, "/, 'Sequence number and LENGTH, ranked', /, (8(I4, I5))",
                      pairs(n, orders.length, length_list, spaced(4, n), spaced(5, longest)));

  RealColumn corr = ranked(n, rows, orders.corr, &SeriesRow::corr);
  RealColumn sens = ranked(n, rows, orders.sens, &SeriesRow::sens);
  if (report) {
    console::write_list(log, "/, 'Sequence number and CORRELATION, ranked', /, (8(I4, F5.3))",
                        pairs(n, orders.corr, corr, spaced(4, n)));
    console::write_list(log, "/, 'Sequence number and SENSITIVITY, ranked', /, (8(I4, F5.3))",
                        pairs(n, orders.sens, sens, spaced(4, n)));
  }

  // With no series there is no longest or shortest length to look at.
  const int shown = std::min(n, kShown);
  std::int32_t include = questions.include_length(lengths(length_list, 1, shown));
  p.include_given = include > 0;
  if (include <= 0) include = longest + 1;
  if (longest >= include)
    console::write(log, "/, 'Series of length', I5, ' or more are included'",
                   console::Wide{include, spaced(5, include)});
  else
    console::write(log, "/, '(No long series are automatically included)'");

  const std::int32_t exclude =
      questions.exclude_length(n > kShown ? lengths(length_list, n - kShown + 1, n) : std::vector<console::Item>{});
  if (n >= 1 && length_list[n] < exclude)
    console::write(log, "/, 'Series shorter than', I5, ' are excluded'", exclude);
  else
    console::write(log, "/, '(No short series are automatically excluded)'");
  p.include_length = include;
  p.exclude_length = exclude;

  // Raw scores: weighted rank positions, in series order.
  const double scale = weight_scale(p, report);
  RealColumn score = column<RealColumn>(n);
  if (p.length_weight != 0.0f)
    for (int k = 1; k <= n; ++k) score[orders.length[k]] = static_cast<float>(double(k) * (p.length_weight * scale));
  if (report) {
    if (p.corr_weight != 0.0f)
      for (int k = 1; k <= n; ++k) {
        float& s = score[orders.corr[k]];
        s = static_cast<float>(double(k) * (p.corr_weight * scale) + s);
      }
    if (p.sens_weight != 0.0f)
      for (int k = 1; k <= n; ++k) {
        float& s = score[orders.sens[k]];
        s = static_cast<float>(double(k) * (p.sens_weight * scale) + s);
      }
  }
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) sum += score[i];
  if (sum == 0.0f) {
    // Nothing to normalise by (no weight takes part, or they cancel):
    // every series scores the mean.
    for (int i = 1; i <= n; ++i) score[i] = 1000.0f;
  } else {
    const float factor = static_cast<float>(n) / sum;
    // A sum too near zero for a real factor is taken in double instead.
    const double exact = std::isfinite(factor) ? double(factor) : double(n) / double(sum);
    for (int i = 1; i <= n; ++i) score[i] = bounded(double(score[i]) * exact * 1000.0);
  }

  SORTRI(n, score, orders.score, 'A');
  console::write_list(log, "/, 'Sequence number and SCORE, ranked (low score is better)', /, (6(I5, F7.0))",
                      pairs(n, orders.score, score, spaced(5, n)));

  // Back to series order.
  SORTIR(n, orders.corr, corr, 'A');
  SORTIR(n, orders.sens, sens, 'A');
  SORTII(n, orders.length, length_list, 'A');
  SORTIR(n, orders.score, score, 'A');
  for (int i = 1; i <= n; ++i) rows[i].score = score[i];
}

}  // namespace velmar::selection
