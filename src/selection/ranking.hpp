// Ranking by length, correlation and mean sensitivity, and the weighted
// score (lower is better) that the selection chooses by.
#pragma once
#include "format/layout.hpp"
#include "selection/tables.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

// Orders the series by correlation and by sensitivity, highest first
// (orders.corr and orders.sens; entry k is the row at rank k). The order
// tables must hold their own positions on entry.
void rank_report_columns(int n, SeriesTable& rows, OrderTables& orders);

// Where the ranking takes the include and exclude lengths from: each is
// asked for over the lengths it concerns (ordered long to short; the
// shortest are empty when the longest showed them all already).
class LengthQuestions {
 public:
  virtual ~LengthQuestions() = default;
  virtual std::int32_t include_length(const std::vector<console::Item>& longest) = 0;
  virtual std::int32_t exclude_length(const std::vector<console::Item>& shortest) = 0;
};

// The questions at the console.
class AskedLengths final : public LengthQuestions {
 public:
  explicit AskedLengths(console::Console& con) : con_(con) {}
  std::int32_t include_length(const std::vector<console::Item>& longest) override;
  std::int32_t exclude_length(const std::vector<console::Item>& shortest) override;

 private:
  console::Console& con_;
};

// Lengths given beforehand (0: none), no question asked.
class GivenLengths final : public LengthQuestions {
 public:
  explicit GivenLengths(const Parameters& given) : given_(given) {}
  std::int32_t include_length(const std::vector<console::Item>&) override { return given_.include_length; }
  std::int32_t exclude_length(const std::vector<console::Item>&) override { return given_.exclude_length; }

 private:
  const Parameters& given_;
};

// Ranks by length, logs the rankings, takes the include and exclude
// lengths, scores every row and logs the score ranking. On return every
// order table holds its own positions again and rows[i].score is row i's.
void RANKSC(console::RecordSink& log, int n, SeriesTable& rows, OrderTables& orders, bool report, Parameters& p,
            LengthQuestions& lengths);

}  // namespace velmar::selection
