// What the figures by trees add to the log and beside it: the method in
// words a paper can cite, the SSS target, the reliable period, and the
// chronology of the selection.
#pragma once
#include <string>
#include <vector>

#include "format/layout.hpp"
#include "selection/run_statistics.hpp"
#include "selection/tree_run.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

// The method statement, one line each.
std::vector<std::string> method_lines(const StatisticsOptions& options);
void log_method(console::RecordSink& log, const StatisticsOptions& options);

void log_sss_target(console::RecordSink& log, double wanted, const SssTarget& t);
void log_reliable_period(console::RecordSink& log, const ReliablePeriod& p);

// The chronology in the index layout (CR LF): the mean, then the biweight
// mean, each a series of indices (thousandths) with its year's cores, from
// the first to the last year with a value, ended by 9990 markers; a year
// without a value inside is 0 with 0 cores. Empty when a year or an index
// has no room in its field.
std::string chronology_index(const std::vector<ChronologyYear>& years, const std::string& name);

// year,mean,biweight,cores,trees,eps,sss (LF), the span's years.
std::string chronology_csv(const std::vector<ChronologyYear>& years, const TreeSelection& s);

}  // namespace velmar::selection
