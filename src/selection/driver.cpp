#include "selection/driver.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "datafiles/dispatch.hpp"
#include "datafiles/readers.hpp"
#include "datafiles/reading.hpp"
#include "files/free_name.hpp"
#include "files/signals.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "selection/anntab.hpp"
#include "selection/companion_files.hpp"
#include "selection/ranking.hpp"
#include "selection/report.hpp"
#include "selection/scan.hpp"
#include "selection/seldep.hpp"
#include "selection/setpar.hpp"
#include "selection/sorting.hpp"
#include "selection/spans.hpp"
#include "selection/tree_log.hpp"
#include "selection/units.hpp"
#include "terminal/banner.hpp"
#include "terminal/colours.hpp"
#include "terminal/console_diagnostics.hpp"
#include "terminal/files.hpp"
#include "terminal/reply.hpp"
#include "version.hpp"

namespace velmar::selection {

namespace {

using console::Console;
using console::LineFile;
using console::write;

constexpr int kNameLength = 20;

void title(Console& con) {
  console::INITPG(con, kProgramTag);
  console::BOXTTL(con, "PROGRAM VELMAR");
  console::SCRNLN(con, "Selection of Series for Level Sample Depth", "__");
  std::string version = "Version " + con.program_id.substr(8, 5) + " " + con.program_id.substr(24, 22);
  console::SCRNLN(con, version, "__");
  console::SCRNLN(con, " ", "Z|");
}

void introduction(Console& con) {
  write(con.screen,
        "' Program VELMAR makes a selection of series to achieve a relatively level', /, "
        "' sample depth over time.', /, /, "
        "' Input data is detrended tree summary series from a tree-ring collection site.', /, "
        "' Optional input is the Program MERIDAX file for printing (Part 7 is used);', /, "
        "' this must be for the same series in the same order as the input data.', /, /, "
        "' Output is a selection of series according to the criteria selected', /, "
        "' by the user for TARGET SAMPLE DEPTH, and weights (relative importance)', /, "
        "' for ranking the series by LENGTH in years, CORRELATION with', /, "
        "' other series, and mean SENSITIVITY.'");
  std::string reply = " ";
  console::ASKRPL(con, "|\t... I for more info", reply);
  if (reply[0] == 'I') {
    write(con.screen,
          "' The time span covered by the samples is often much better', /, "
          "' represented for some spans of years than for others, resulting in', /, "
          "' uneven sample depth.  The desirability of even sample depth is:', /, "
          "'   (1) Tree-ring chronologies computed from collections of widely varying', /, "
          "' sample depth may exhibit different time-series characteristics between the', /, "
          "' well-replicated portions and those with few samples.', /, "
          "'   (2) When developing long time series for reconstruction of a parameter such', /, "
          "' as precipitation, temperature or streamflow where data are available for the', /, "
          "' most recent period, the time span paralleled by the instrumented data should', /, "
          "' be as similar as possible to the span to be reconstructed in all characteris-', /, "
          "' tics other than the variability imposed by exogenous factors.  In addition,', /, "
          "' short series that do not extend much beyond the instrumented data add nothing', /, "
          "' to the reconstruction.  The program produces a new file containing a subset', /, "
          "' of series which attempts to maintain an even sample depth chosen by the user.'");
  }
  write(con.screen, "/, ' Program capacity:', I8, ' Years maximum time span', /, I26, ' Maximum number of series'",
        kMaxYears, kMaxSeries);
}

}  // namespace

std::string log_name_for(const std::string& new_name) {
  // In the new file's folder, named from its own name: the last path
  // component up to its first point (the points it begins with are its own,
  // or "..rwl" would give the hidden, shared ".LOG").
  const std::string path = console::trimmed(new_name);
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t own = std::min(path.find_first_not_of('.', start), path.size());
  const std::size_t point = path.find('.', own);
  return path.substr(0, point == std::string::npos ? path.size() : point) + ".LOG";
}

std::unique_ptr<LineFile> open_log(Console& con, const std::string& new_name, std::string& log_name) {
  std::string path = log_name_for(new_name);
  for (int tries = 1;; ++tries) {
    log_name = console::fit(path, kNameLength);
    write(con.screen, "' Opening log file ', A", log_name);
    if (auto log = LineFile::create_new(path)) return log;
    // Only a name that is taken is worth another letter.
    const int error = errno;
    if (tries == console::kFreeNameTries || error != EEXIST)
      throw console::Failure{" >> No log file could be created; the last name tried was " + path + "\r\n >> " + path +
                             ": " + std::strerror(error)};
    path = console::next_free_name_candidate(path);
  }
}

namespace {

// Swallows the records of a ranking done beforehand.
class NoRecords final : public console::RecordSink {
 public:
  void put(const console::Records&) override {}
};

// The scores and lengths the ranking will give, for a search that needs
// them before the target is settled; the run's own tables are left as they
// are.
struct Ranked {
  SeriesTable rows;
  Parameters params;
};
Ranked ranked_beforehand(Console& con, int ns, const RunState& t, bool figures, const Parameters* given) {
  Ranked r{t.rows, given ? *given : Parameters{}};
  OrderTables orders = t.orders;
  const Parameters lengths = r.params;
  NoRecords none;
  RANKSC(con, none, ns, r.rows, orders, figures, r.params, &lengths);
  return r;
}

std::vector<bool> chosen_rows(const SelectionSummary& s) {
  std::vector<bool> chosen;
  for (const SeriesSummary& r : s.series) chosen.push_back(r.included());
  return chosen;
}

void add_tree_figures(SelectionSummary& s, const TreeFigures& f, const TreeSelection& chosen,
                      const StatisticsOptions& options) {
  s.rbar_bt = f.rbar_bt;
  s.rbar_wt = f.rbar_wt;
  s.rbar_eff = f.r_eff;
  s.trees_collection = f.trees_collection;
  s.trees_selection = chosen.trees;
  s.eps_trees_collection = chosen.eps_collection;
  s.eps_trees_selection = chosen.eps_selection;
  s.sss = chosen.sss;
  for (const TreeCore& m : f.members) {
    s.tree.push_back(m.tree);
    s.core.push_back(m.core);
  }
  s.depth_in_trees = options.depth_in_trees;
  s.reliable = options.reliable_threshold();
}

// The chronology of the selection and its table, created new like every
// companion; names written are added to written.
void write_chronology(Console& con, const std::string& path, const Collection& c, const TreeFigures& f, YearSpan span,
                      const SelectionSummary& s, std::vector<std::string>& written) {
  const std::vector<bool> chosen = chosen_rows(s);
  const std::vector<ChronologyYear> years = chronology(c, f.grouping, chosen, span.first, span.last);
  const std::string index = chronology_index(years, path);
  if (index.empty())
    console::write(con.screen, "A",
                   " >> " + path + " not written: its years or indices have no room in the index layout");
  else if (write_companion_file(con, path, index))
    written.push_back(path);
  const std::string table = path + ".csv";
  if (write_companion_file(con, table, chronology_csv(years, tree_selection(c, f, span, chosen))))
    written.push_back(table);
}

std::string opened_path(Console& con, int unit) {
  const LineFile& f = con.file(unit);
  return f.is_scratch() ? std::string() : f.path();
}

// A log name given beforehand is that name or none: it never advances.
std::unique_ptr<LineFile> open_given_log(Console& con, const std::string& given, std::string& log_name) {
  log_name = console::fixed(given, std::max<std::size_t>(kNameLength, given.size()));
  write(con.screen, "' Opening log file ', A", log_name);
  errno = 0;
  if (auto log = LineFile::create_new(given)) return log;
  throw console::Failure{" >> Cannot create the log " + given + ": " + std::strerror(errno)};
}

int years_below(const std::vector<int>& depth, int target) {
  int n = 0;
  for (int d : depth) n += d < target ? 1 : 0;
  return n;
}

// The new file in the layout asked for, from the selection in the compact
// layout; a series it cannot hold leaves no new file and stops the run.
void write_new_file(Console& con, LineFile& log, datafiles::OutputLayout layout, const std::vector<int>& decimals) {
  console::ConsoleDiagnostics diag(con);
  const std::string refused =
      datafiles::write_in_layout(layout, diag, con.file(kCompactCopyUnit), decimals, con.file(kNewUnit));
  if (refused.empty()) return;
  console::discard(con.unit(kNewUnit));
  const std::string what = ">> " + refused + "; no new file was created";
  write(log, "/, A", what);
  throw console::Stop{what};
}

}  // namespace

void run(Console& con, const RunOptions& options) {
  // A run answered beforehand has nobody at the screen to greet.
  if (!con.answers) {
    title(con);
    introduction(con);
  }
  const StatisticsOptions& stats = options.statistics;

  std::string data_name(kNameLength, ' '), report_name(kNameLength, ' '), new_name(kNameLength, ' ');
  RunFacts facts;
  console::OPENFL(con, kDataUnit, data_name, 0, "?OOriginal series");
  facts.data_path = opened_path(con, kDataUnit);
  facts.layout = con.unit(kDataUnit).format_code;
  console::OPENFL(con, kReportUnit, report_name, 0, "?NMERIDAX output file (Optional)");
  facts.report_path = opened_path(con, kReportUnit);
  console::OPENFL(con, kNewUnit, new_name, 0, "?LSelected series");

  std::string log_name;
  // The log joins the units so that every end of the run closes it.
  con.unit(kLogUnit).file =
      options.log_name.empty() ? open_log(con, new_name, log_name) : open_given_log(con, options.log_name, log_name);
  facts.log_path = console::trimmed(log_name);
  LineFile& log = *con.unit(kLogUnit).file;
  log.stop_on_write_failure(console::trimmed(log_name));
  con.run_log = &log;

  auto tables = std::make_unique<RunState>();
  RunState& t = *tables;
  t.orders.reset();
  const Capacities& cap = options.capacities;
  t.values.set_limit(cap.years);

  write(log,
        "'PROGRAM VELMAR: Selection of series for length and sample depth', /, /, "
        "'Original file of series:     ', A, /, 'New file of selected series: ', A, /, "
        "'Log file of program run:     ', A",
        console::shown_name(data_name), console::shown_name(new_name), console::shown_name(log_name));

  const bool report = report_name[0] != ' ' || report_name[1] != ' ';
  // A report's own figures stand; computed ones then only go to series.csv.
  const bool computed_ranking = stats.computed && !report;
  if (computed_ranking) write(log, "'Correlation and sensitivity: computed from the series'");
  if (stats.new_figures()) log_method(log, stats);

  if (stats.computed && report)
    write(con.screen,
          "' >> The MERIDAX output file gives correlation and sensitivity; the computed ones are not ranked'");
  RunTotals& tot = t.totals;
  // The data file in its identified layout, for the scan and the copy pass.
  const SeriesReader read_data = [&con](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values,
                                        datafiles::MendedTally* tally) {
    datafiles::SERPAS(con, kDataUnit, rec, values, tally);
  };
  if (report) {
    ReportResult r = RDPT7(con, log, kReportUnit, report_name, t.rows, cap.series);
    tot.series = r.series;
    tot.rings = r.rings;
    tot.first = r.first;
    tot.last = r.last;
    tot.span = tot.last - tot.first + 1;
    t.orders.reset(tot.series);
    rank_report_columns(tot.series, t.rows, t.orders);
  } else {
    // Its warnings go to the log too.
    ScanResult s;
    try {
      s = SPNSCN(con.screen, con.file(kDataUnit), read_data, t.rows, t.values, &log, cap.series);
    } catch (datafiles::reading::OverCapacity& stop) {
      if (cap.specified()) stop.message += datafiles::reading::kTakeItWhole;
      throw;
    }
    tot.first = s.first;
    tot.last = s.last;
    tot.span = s.span;
    tot.series = s.series;
    tot.rings = s.rings;
    facts.mended = s.mended;
    facts.more_than_capacity = s.more_than_capacity;
    facts.stopped_at_line = s.stopped_at_line;
    t.orders.reset(tot.series);
  }
  // Nothing to select from (the wrong layout chosen, every value a marker,
  // no file given): a failure, not a run that seems to succeed.
  if (tot.series == 0) {
    const std::string from = console::trimmed(report ? report_name : data_name);
    throw console::Failure{" >> No series could be read from " + (from.empty() ? std::string("the data file") : from)};
  }
  if (tot.span > cap.years)
    throw console::Stop{" >> The time span of " + std::to_string(tot.span) + " years is more than the " +
                        std::to_string(cap.years) + " years the program can hold" +
                        (cap.specified() ? datafiles::reading::kTakeItWhole : "")};
  t.years.grow(tot.span);

  RunStatistics figures;
  Collection series_values;
  if (stats.any()) {
    std::vector<TreeCore> said;
    series_values = read_collection(con, kDataUnit, tot.series, &said);
    figures = compute_statistics(series_values, tot.year_span(), tot.series, t.rows, stats, said);
    if (computed_ranking) {
      put_figures(figures, tot.series, t.rows);
      rank_report_columns(tot.series, t.rows, t.orders);
    }
    facts.statistics = true;
    facts.computed_ranking = computed_ranking;
    facts.rbar = figures.rbar;
    facts.target_eps = stats.target_eps;
    facts.eps_target = figures.target;
  }
  const TreeFigures& trees = figures.trees;
  if (stats.new_figures()) {
    facts.trees = true;
    facts.depth_in_trees = stats.depth_in_trees;
    facts.method = method_lines(stats);
    facts.members = trees.members;
    facts.windows = trees.windows;
    facts.by_window = trees.by_window;
    for (int i = 1; i <= static_cast<int>(trees.members.size()); ++i)
      facts.ids.push_back(console::trimmed(t.rows[i].id));
    facts.target_sss = stats.target_sss;
  }
  const std::vector<int>* tree_depth = stats.depth_in_trees ? &trees.grouping.tree_of : nullptr;

  const console::Records span_line =
      console::records("'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings'", tot.first, tot.last,
                       console::Wide{tot.span, spaced(6, tot.span)}, console::Wide{tot.series, spaced(4, tot.series)},
                       console::Wide{tot.rings, fitted(7, tot.rings)});
  con.screen.put(console::on_screen(span_line));

  Parameters& p = t.params;
  if (figures.target) {
    if (figures.target->reached)
      write(con.screen, "/, ' EPS', F6.3, ' at the r-bar', F7.3, ' of the whole span needs a sample depth of', I4",
            *stats.target_eps, *figures.rbar, figures.target->depth);
    else
      write(con.screen, "/, ' >> EPS', F6.3, ' is reached by no sample depth of the collection; the target is', I4",
            *stats.target_eps, figures.target->depth);
  }
  std::optional<SssTarget> sss_target;
  if (stats.target_sss) {
    const Ranked ranked = ranked_beforehand(con, tot.series, t, report || computed_ranking, options.parameters);
    sss_target = target_for_sss(*stats.target_sss, series_values, trees, tot.year_span(), tot.series, ranked.params,
                                ranked.rows, stats.depth_in_trees);
    facts.sss_target = sss_target;
    if (sss_target->reached)
      write(con.screen, "/, ' SSS', F6.3, ' needs a target of', I4", *stats.target_sss, sss_target->target);
    else
      write(con.screen, "/, ' >> SSS', F6.3, ' is kept by no target of the collection; the target is', I4",
            *stats.target_sss, sss_target->target);
  }
  std::optional<std::int32_t> found_target;
  if (figures.target) found_target = figures.target->depth;
  if (sss_target) found_target = sss_target->target;
  SETPAR(con, p, options.parameters, found_target);

  write(log,
        "/, 'Input data is detrended tree summary series from a tree-ring collection site.', /, "
        "'Optional input is the Program MERIDAX file for printing (Part 7 is used);', /, "
        "'this must be for the same series in the same order as the input data.', /, /, "
        "'Output is a selection of series according to the criteria selected', /, "
        "'by the user for TARGET SAMPLE DEPTH, and weights (relative importance)', /, "
        "'for ranking the series by LENGTH in years, CORRELATION with', /, "
        "'other series, and mean SENSITIVITY.'");
  log.put(console::after_an_empty_record(span_line));
  if (stats.target_eps) log_eps_target(log, *stats.target_eps, figures);
  if (sss_target) log_sss_target(log, *stats.target_sss, *sss_target);
  write(log,
        "/, 'Target sample depth is', T36, I7, /, /, "
        "'Weights (relative importance) for ranking of series by:', /, "
        "'  L  Length in years', T36, F7.2, /, '  C  Correlation with other series', T36, F7.2, /, "
        "'  S  Mean sensitivity', T36, F7.2",
        p.target, p.length_weight, p.corr_weight, p.sens_weight);

  RANKSC(con, log, tot.series, t.rows, t.orders, report || computed_ranking, p, options.parameters);
  facts.params = p;
  facts.includes = p.include_given;
  facts.excludes = p.exclude_length > 0;
  facts.series = tot.series;
  facts.rings = tot.rings;
  facts.first = tot.first;
  facts.last = tot.last;

  std::vector<std::string> chronology_written;
  // The record is told the run's figures once its files are written.
  auto finish = [&](const SelectionSummary& s, std::vector<std::string> companions) {
    if (!options.finished) return;
    facts.years_below_before = years_below(s.collection, p.target);
    facts.years_below_after = years_below(s.selection, p.target);
    facts.written.push_back(facts.log_path);
    if (!facts.new_path.empty()) facts.written.push_back(facts.new_path);
    for (auto& name : companions) facts.written.push_back(std::move(name));
    for (auto& name : chronology_written) facts.written.push_back(std::move(name));
    options.finished(con, facts);
  };

  // The companions describe the selection, so their summary is taken before
  // the re-scan of the new file reuses the series table.
  SelectionOutcome chosen;
  auto summary = [&] {
    SelectionSummary s = summarise(data_name, report ? report_name : std::string(), tot.year_span(), p, tot.series,
                                   t.rows, chosen.collection, t.years.depth, chosen.status);
    if (stats.any()) add_figures(s, figures, stats);
    if (stats.trees()) {
      const TreeSelection chosen_trees = tree_selection(series_values, trees, tot.year_span(), chosen_rows(s));
      add_tree_figures(s, trees, chosen_trees, stats);
      facts.reliable = reliable_period(chosen_trees, tot.year_span(), stats.reliable_threshold());
      s.reliable_from_collection = facts.reliable->collection_from;
      s.reliable_from_selection = facts.reliable->selection_from;
    }
    return s;
  };
  // The reliable period and the chronology, once the selection is known.
  auto tree_results = [&](const SelectionSummary& s) {
    if (!stats.trees()) return;
    log_reliable_period(log, *facts.reliable);
    if (!stats.chronology.empty())
      write_chronology(con, stats.chronology, series_values, trees, tot.year_span(), s, chronology_written);
  };
  // Without the menu between them, the copy pass's running count would
  // overwrite the line of the time span.
  if (con.answers) con.screen.end_line();
  con.file(kNewUnit);  // connected by now; a scratch file stands in otherwise
  // The copy pass writes the compact layout; another one asked for is made
  // from it, and the closing figures read it.
  const bool other_layout = options.output_layout != datafiles::OutputLayout::Compact;
  const int compact_unit = other_layout ? kCompactCopyUnit : kNewUnit;
  con.file(compact_unit);
  std::vector<int> decimals;
  const CopyFiles files{con.file(kDataUnit), read_data, con.unit(compact_unit), con.screen, &decimals};
  chosen = SELDEP(files, log, tot.year_span(), tot.series, p, t.years, t.rows, t.values, tree_depth);
  if (chosen.every_series) {
    const SelectionSummary all = summary();
    tree_results(all);
    auto written = write_companions(con, console::trimmed(log_name), all);
    facts.every_series = true;
    facts.selected = tot.series;
    facts.selected_rings = tot.rings;
    log.flush();
    finish(all, std::move(written));
    throw console::Stop::normal_end("See LOG file for info");
  }
  const SelectionSummary companions = summary();

  console::close_unit(con, kDataUnit);
  if (other_layout) write_new_file(con, log, options.output_layout, decimals);

  SPANRP(log, tot.year_span(), p.target, t.years.depth);

  for (int pos = 1; pos <= tot.span; ++pos) tot.minimum_rings += std::min(t.years.depth[pos], p.target);

  // The new file in the compact layout; it warns nothing.
  console::ConsoleDiagnostics diag(con);
  LineFile& new_file = con.file(compact_unit);
  auto read_new = [&diag, &new_file](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values,
                                     datafiles::MendedTally*) { datafiles::DATR(diag, new_file, rec, values); };
  ScanResult fresh = SPNSCN(con.screen, new_file, read_new, t.rows, t.values, nullptr, cap.series);
  tot.first = fresh.first;
  tot.last = fresh.last;
  tot.span = fresh.span;
  tot.selected = fresh.series;
  tot.selected_rings = fresh.rings;

  const float pct_series = static_cast<float>(tot.selected) * 100.0f / static_cast<float>(tot.series);
  const float pct_rings = static_cast<float>(tot.selected_rings) * 100.0f / static_cast<float>(tot.rings);
  const float pct_minimum = static_cast<float>(tot.minimum_rings) * 100.0f / static_cast<float>(tot.rings);
  const console::Wide span{tot.span, spaced(6, tot.span)};
  const console::Wide selected{tot.selected, spaced(4, tot.selected)};
  const console::Wide selected_rings{tot.selected_rings, fitted(7, tot.selected_rings)};
  const console::Wide minimum_rings{tot.minimum_rings, fitted(8, tot.minimum_rings)};

  write(con.screen,
        "' Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings', /, "
        "' Percent of series retained', F7.2, /, ' Percent of rings  retained', F7.2, /, "
        "' Theoretical minimum pct', F10.2, I8, ' rings'",
        tot.first, tot.last, span, selected, selected_rings, pct_series, pct_rings, pct_minimum, minimum_rings);
  write(log,
        "/, 'New file of selected series: ', A, /, "
        "'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings', /, "
        "'Percent of series retained', F7.2, /, 'Percent of rings  retained', F7.2, /, "
        "'Theoretical minimum pct', F10.2, I8, ' rings'",
        console::shown_name(new_name), tot.first, tot.last, span, selected, selected_rings, pct_series, pct_rings,
        pct_minimum, minimum_rings);
  tree_results(companions);

  console::Table<std::int32_t, kMaxSeries> lengths;
  lengths.grow(tot.selected);
  for (int i = 1; i <= tot.selected; ++i) lengths[i] = t.rows[i].length;
  SORTI(tot.selected, lengths, 'D');
  std::vector<console::Item> list;
  for (int i = 1; i <= tot.selected; ++i) list.emplace_back(static_cast<long long>(lengths[i]));
  console::write_list(log, "/, 'Length of selected series in years, ordered long to short:', /, (10I7)", list);

  DEPRPT(log, tot.year_span(), tot.selected, p.target, t.years, t.rows);

  // Only a run whose log is whole gives the new file its name. From here the
  // run finishes: a signal during the naming would leave a placed file
  // behind a log that says none was written.
  log.flush();
  console::signals::ending();
  console::close_unit(con, kNewUnit);
  if (!con.placed.empty()) facts.new_path = con.placed.back();
  facts.selected = tot.selected;
  facts.selected_rings = tot.selected_rings;
  finish(companions, write_companions(con, console::trimmed(log_name), companions));
  throw console::Stop::normal_end("See LOG file for info on run");
}

}  // namespace velmar::selection
