// batch: select on each of many files, each run a process of its own, and
// a summary of them all.
#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_line.hpp"

namespace velmar::commands {

// One row of summary.csv.
struct BatchRow {
  std::size_t position = 0;  // in the whole list, from 1
  std::string file;
  std::string status = "not-run";  // selected, all-needed, failed, not-run
  std::string exit;                // empty when no run ended
  std::string message;
  std::string layout, series, rings, first, last, selected, selected_rings, below_before, below_after, warnings;
  // The run's own log and record, as written; the target depth used; and,
  // with the statistics, r-bar, the EPS asked for and whether it was reached.
  std::string log, record, target, rbar, eps_target, eps_reached;
  // With the tree options: the reliable period and the lowest SSS.
  std::string reliable_from_collection, reliable_from_selection, sss_min;
};

// The header and the rows, RFC 4180 with LF line ends; with_trees adds the
// reliable period's columns; a part of a split list begins each row with
// its position in the whole list.
std::string summary_csv(const std::vector<BatchRow>& rows, bool with_trees = false, bool with_position = false);

// "summary.csv", or "summary.K-of-N.csv" for the K-th of N parts.
std::string summary_name(int shard, int shards);

// The figures a run record holds, into the row (fields left empty when the
// record lacks them); false when the record is no JSON document.
bool take_record(const std::string& json, BatchRow& row);

// The output stem of a data file: its name without folder and extension.
std::string output_stem(const std::string& file);

// `wanted` runs at a time, or fewer: as many as the limits on open files
// and on processes leave room for (1 at least).
int jobs_within_limits(int wanted);

// The exit status: 0 when every run selected, 1 when one failed or the
// batch could not start, 128 + N after a signal.
int run_batch(const CommandLine& cl, std::istream& list, std::ostream& errors);

}  // namespace velmar::commands
