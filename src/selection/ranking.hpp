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

// Ranks by length, logs the rankings, asks for the include and exclude
// lengths, scores every row and logs the score ranking. On return every
// order table holds its own positions again and rows[i].score is row i's.
// Lengths given beforehand are taken without the questions (0: none).
void RANKSC(console::Console& con, console::RecordSink& log, int n, SeriesTable& rows, OrderTables& orders, bool report,
            Parameters& p, const Parameters* given = nullptr);

}  // namespace velmar::selection
