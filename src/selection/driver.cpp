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
  // The version text is cut from fixed columns of program_id: 5 characters from offset 8 and 22
  // from offset 24. substr throws when the offset lies past the end, so the string needs at least
  // 24 characters.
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
Ranked ranked_beforehand(int ns, const RunState& t, bool figures, const Parameters* given) {
  Ranked r{t.rows, given ? *given : Parameters{}};
  OrderTables orders = t.orders;
  const Parameters given_lengths = r.params;
  GivenLengths lengths(given_lengths);
  NoRecords none;
  RANKSC(none, ns, r.rows, orders, figures, r.params, lengths);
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

// The run's files as the log names them (fixed fields), and as opened.
struct RunFiles {
  std::string data_name = std::string(kNameLength, ' ');
  std::string report_name = std::string(kNameLength, ' ');
  std::string new_name = std::string(kNameLength, ' ');
  std::string log_name;
  std::string data_path, report_path;  // empty: none, or a scratch file
  char layout = console::code::Unknown;
  bool report() const { return report_name[0] != ' ' || report_name[1] != ' '; }
};

// Opens the data file, the report, the new file and the log, and heads the
// log with their names.
RunFiles open_files(Console& con, const RunOptions& options) {
  RunFiles f;
  console::OPENFL(con, kDataUnit, f.data_name, 0, "?OOriginal series");
  f.data_path = opened_path(con, kDataUnit);
  f.layout = con.unit(kDataUnit).format_code;
  console::OPENFL(con, kReportUnit, f.report_name, 0, "?NMERIDAX output file (Optional)");
  f.report_path = opened_path(con, kReportUnit);
  console::OPENFL(con, kNewUnit, f.new_name, 0, "?LSelected series");
  // The log joins the units so that every end of the run closes it.
  con.unit(kLogUnit).file = options.log_name.empty() ? open_log(con, f.new_name, f.log_name)
                                                     : open_given_log(con, options.log_name, f.log_name);
  LineFile& log = *con.unit(kLogUnit).file;
  log.stop_on_write_failure(console::trimmed(f.log_name));
  con.run_log = &log;
  write(log,
        "'PROGRAM VELMAR: Selection of series for length and sample depth', /, /, "
        "'Original file of series:     ', A, /, 'New file of selected series: ', A, /, "
        "'Log file of program run:     ', A",
        console::shown_name(f.data_name), console::shown_name(f.new_name), console::shown_name(f.log_name));
  return f;
}

void announce_figures(Console& con, LineFile& log, const StatisticsOptions& stats, bool report, bool computed_ranking) {
  if (computed_ranking) write(log, "'Correlation and sensitivity: computed from the series'");
  if (stats.new_figures()) log_method(log, stats);
  if (stats.computed && report)
    write(con.screen,
          "' >> The MERIDAX output file gives correlation and sensitivity; the computed ones are not ranked'");
}

// The collection from the report, when one is given (its figures ranked at
// once), or from a scan of the data file (its warnings to the log too),
// which keeps the series when kept is given.
ScanResult find_collection(Console& con, LineFile& log, const RunFiles& files, RunState& t, const Capacities& cap,
                           const SeriesReader& read_data, KeptSeries* kept) {
  ScanResult found;
  if (files.report()) {
    const ReportResult r = RDPT7(con, log, kReportUnit, files.report_name, t.rows, cap.series);
    static_cast<SeriesCounts&>(found) = r;
    t.orders.reset(found.series);
    rank_report_columns(found.series, t.rows, t.orders);
  } else {
    try {
      found = SPNSCN(con.screen, con.file(kDataUnit), read_data, t.rows, t.values, &log, cap.series, kept);
    } catch (datafiles::reading::OverCapacity& stop) {
      if (cap.specified()) stop.message += datafiles::reading::kTakeItWhole;
      throw;
    }
    t.orders.reset(found.series);
  }
  // Nothing to select from (the wrong layout chosen, every value a marker,
  // no file given): a failure, not a run that seems to succeed.
  if (found.series == 0) {
    const std::string from = console::trimmed(files.report() ? files.report_name : files.data_name);
    throw console::Failure{" >> No series could be read from " + (from.empty() ? std::string("the data file") : from)};
  }
  if (found.span > cap.years)
    throw console::Stop{" >> The time span of " + std::to_string(found.span) + " years is more than the " +
                        std::to_string(cap.years) + " years the program can hold" +
                        (cap.specified() ? datafiles::reading::kTakeItWhole : "")};
  t.years.grow(found.span);
  return found;
}

// The figures computed from the series, and the identifiers they were
// computed for (the series table is reused once the new file is written).
struct Figures {
  RunStatistics statistics;
  Collection series;
  std::vector<std::string> ids;
};

// From the series the scan kept, or, after a report, read from the data file.
Figures compute_figures(Console& con, RunState& t, const SeriesCounts& c, const StatisticsOptions& stats,
                        bool computed_ranking, std::optional<KeptSeries>& scanned) {
  Figures f;
  if (!stats.any()) return f;
  KeptSeries kept;
  if (scanned)
    kept = std::move(*scanned);
  else
    kept.series = read_collection(con, kDataUnit, c.series, &kept.said);
  f.series = std::move(kept.series);
  f.statistics = compute_statistics(f.series, c.year_span(), c.series, t.rows, stats, kept.said);
  if (computed_ranking) {
    put_figures(f.statistics, c.series, t.rows);
    rank_report_columns(c.series, t.rows, t.orders);
  }
  for (int i = 1; i <= static_cast<int>(f.statistics.trees.members.size()); ++i)
    f.ids.push_back(console::trimmed(t.rows[i].id));
  return f;
}

console::Records collection_span_line(const SeriesCounts& c) {
  return console::records("'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings'", c.first, c.last,
                          console::Wide{c.span, spaced(6, c.span)}, console::Wide{c.series, spaced(4, c.series)},
                          console::Wide{c.rings, fitted(7, c.rings)});
}

// The target an EPS or SSS asks for, told on the screen, and the
// parameters settled (SETPAR) with it.
std::optional<SssTarget> settle_parameters(Console& con, RunState& t, const SeriesCounts& c, const Figures& f,
                                           const RunOptions& options, bool figures_rank) {
  const StatisticsOptions& stats = options.statistics;
  const std::optional<EpsTarget>& eps = f.statistics.target;
  if (eps) {
    if (eps->reached)
      write(con.screen, "/, ' EPS', F6.3, ' at the r-bar', F7.3, ' of the whole span needs a sample depth of', I4",
            *stats.target_eps, *f.statistics.rbar, eps->depth);
    else
      write(con.screen, "/, ' >> EPS', F6.3, ' is reached by no sample depth of the collection; the target is', I4",
            *stats.target_eps, eps->depth);
  }
  std::optional<SssTarget> sss;
  if (stats.target_sss) {
    const Ranked ranked = ranked_beforehand(c.series, t, figures_rank, options.parameters);
    sss = target_for_sss(*stats.target_sss, f.series, f.statistics.trees, c.year_span(), c.series, ranked.params,
                         ranked.rows, stats.depth_in_trees);
    if (sss->reached)
      write(con.screen, "/, ' SSS', F6.3, ' needs a target of', I4", *stats.target_sss, sss->target);
    else
      write(con.screen, "/, ' >> SSS', F6.3, ' is kept by no target of the collection; the target is', I4",
            *stats.target_sss, sss->target);
  }
  std::optional<std::int32_t> found_target;
  if (eps) found_target = eps->depth;
  if (sss) found_target = sss->target;
  SETPAR(con, t.params, options.parameters, found_target);
  return sss;
}

// The log's account of the input and the parameters, then the ranking.
void log_and_rank(Console& con, LineFile& log, RunState& t, const SeriesCounts& c, const Figures& f,
                  const std::optional<SssTarget>& sss, const RunOptions& options, bool figures_rank) {
  const StatisticsOptions& stats = options.statistics;
  const Parameters& p = t.params;
  write(log,
        "/, 'Input data is detrended tree summary series from a tree-ring collection site.', /, "
        "'Optional input is the Program MERIDAX file for printing (Part 7 is used);', /, "
        "'this must be for the same series in the same order as the input data.', /, /, "
        "'Output is a selection of series according to the criteria selected', /, "
        "'by the user for TARGET SAMPLE DEPTH, and weights (relative importance)', /, "
        "'for ranking the series by LENGTH in years, CORRELATION with', /, "
        "'other series, and mean SENSITIVITY.'");
  log.put(console::after_an_empty_record(collection_span_line(c)));
  if (stats.target_eps) log_eps_target(log, *stats.target_eps, f.statistics);
  if (sss) log_sss_target(log, *stats.target_sss, *sss);
  write(log,
        "/, 'Target sample depth is', T36, I7, /, /, "
        "'Weights (relative importance) for ranking of series by:', /, "
        "'  L  Length in years', T36, F7.2, /, '  C  Correlation with other series', T36, F7.2, /, "
        "'  S  Mean sensitivity', T36, F7.2",
        p.target, p.length_weight, p.corr_weight, p.sens_weight);
  if (options.parameters) {
    GivenLengths given(*options.parameters);
    RANKSC(log, c.series, t.rows, t.orders, figures_rank, t.params, given);
  } else {
    AskedLengths asked(con);
    RANKSC(log, c.series, t.rows, t.orders, figures_rank, t.params, asked);
  }
}

// The selection, copied to the new file in the compact layout (to a scratch
// file when another layout is asked for, made from it later).
struct Copied {
  SelectionOutcome chosen;
  int compact_unit = kNewUnit;
  std::vector<int> decimals;
};

Copied select_and_copy(Console& con, LineFile& log, RunState& t, const SeriesCounts& c, const Figures& f,
                       const RunOptions& options, const SeriesReader& read_data) {
  // Without the menu between them, the copy pass's running count would
  // overwrite the line of the time span.
  if (con.answers) con.screen.end_line();
  con.file(kNewUnit);  // connected by now; a scratch file stands in otherwise
  Copied out;
  if (options.output_layout != datafiles::OutputLayout::Compact) out.compact_unit = kCompactCopyUnit;
  con.file(out.compact_unit);
  const std::vector<int>* tree_depth =
      options.statistics.depth_in_trees ? &f.statistics.trees.grouping.tree_of : nullptr;
  const CopyFiles files{con.file(kDataUnit), read_data, con.unit(out.compact_unit), con.screen, &out.decimals};
  out.chosen = SELDEP(files, log, c.year_span(), c.series, t.params, t.years, t.rows, t.values, tree_depth);
  return out;
}

// The companions' summary of the selection, with the reliable period when
// the figures are by trees. Taken before the re-scan of the new file reuses
// the series table.
struct Described {
  SelectionSummary summary;
  std::optional<ReliablePeriod> reliable;
};

Described describe_selection(const RunFiles& files, const RunState& t, const SeriesCounts& c, const Figures& f,
                             const SelectionOutcome& chosen, const StatisticsOptions& stats) {
  Described d;
  SelectionSummary& s = d.summary;
  s = summarise(files.data_name, files.report() ? files.report_name : std::string(), c.year_span(), t.params, c.series,
                t.rows, chosen.collection, t.years.depth, chosen.status);
  if (stats.any()) add_figures(s, f.statistics, stats);
  if (stats.trees()) {
    const TreeSelection trees = tree_selection(f.series, f.statistics.trees, c.year_span(), chosen_rows(s));
    add_tree_figures(s, f.statistics.trees, trees, stats);
    d.reliable = reliable_period(trees, c.year_span(), stats.reliable_threshold());
    s.reliable_from_collection = d.reliable->collection_from;
    s.reliable_from_selection = d.reliable->selection_from;
  }
  return d;
}

// The reliable period and the chronology, once the selection is known; the
// names of the chronology's files written.
std::vector<std::string> log_tree_results(Console& con, LineFile& log, const StatisticsOptions& stats, const Figures& f,
                                          YearSpan span, const Described& d) {
  std::vector<std::string> written;
  if (!stats.trees()) return written;
  log_reliable_period(log, *d.reliable);
  if (!stats.chronology.empty())
    write_chronology(con, stats.chronology, f.series, f.statistics.trees, span, d.summary, written);
  return written;
}

// The new file read back for the closing figures: its series, their rings
// and span, on the screen and in the log.
SeriesCounts report_retained(Console& con, LineFile& log, RunState& t, const RunFiles& files, const SeriesCounts& c,
                             int compact_unit, int most) {
  const Parameters& p = t.params;
  SPANRP(log, c.year_span(), p.target, t.years.depth);
  std::int32_t minimum_rings = 0;
  for (int pos = 1; pos <= c.span; ++pos) minimum_rings += std::min(t.years.depth[pos], p.target);

  // The new file in the compact layout; it warns nothing.
  console::ConsoleDiagnostics diag(con);
  LineFile& new_file = con.file(compact_unit);
  auto read_new = [&diag, &new_file](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values,
                                     datafiles::MendedTally*) { datafiles::DATR(diag, new_file, rec, values); };
  const SeriesCounts kept = SPNSCN(con.screen, new_file, read_new, t.rows, t.values, nullptr, most);

  const float pct_series = static_cast<float>(kept.series) * 100.0f / static_cast<float>(c.series);
  const float pct_rings = static_cast<float>(kept.rings) * 100.0f / static_cast<float>(c.rings);
  const float pct_minimum = static_cast<float>(minimum_rings) * 100.0f / static_cast<float>(c.rings);
  const console::Wide span{kept.span, spaced(6, kept.span)};
  const console::Wide selected{kept.series, spaced(4, kept.series)};
  const console::Wide selected_rings{kept.rings, fitted(7, kept.rings)};
  const console::Wide minimum{minimum_rings, fitted(8, minimum_rings)};
  write(con.screen,
        "' Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings', /, "
        "' Percent of series retained', F7.2, /, ' Percent of rings  retained', F7.2, /, "
        "' Theoretical minimum pct', F10.2, I8, ' rings'",
        kept.first, kept.last, span, selected, selected_rings, pct_series, pct_rings, pct_minimum, minimum);
  write(log,
        "/, 'New file of selected series: ', A, /, "
        "'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings', /, "
        "'Percent of series retained', F7.2, /, 'Percent of rings  retained', F7.2, /, "
        "'Theoretical minimum pct', F10.2, I8, ' rings'",
        console::shown_name(files.new_name), kept.first, kept.last, span, selected, selected_rings, pct_series,
        pct_rings, pct_minimum, minimum);
  return kept;
}

void log_selected_lengths(LineFile& log, const RunState& t, const SeriesCounts& kept) {
  console::Table<std::int32_t, kMaxSeries> lengths;
  lengths.grow(kept.series);
  for (int i = 1; i <= kept.series; ++i) lengths[i] = t.rows[i].length;
  SORTI(kept.series, lengths, 'D');
  std::vector<console::Item> list;
  for (int i = 1; i <= kept.series; ++i) list.emplace_back(static_cast<long long>(lengths[i]));
  console::write_list(log, "/, 'Length of selected series in years, ordered long to short:', /, (10I7)", list);
}

// What the run found and wrote, for its record, from the steps' results.
struct Outcome {
  const RunFiles& files;
  const ScanResult& collection;
  const Figures& figures;
  const std::optional<SssTarget>& sss;
  const Parameters& params;
  const Described& described;
  bool every_series = false;
  SeriesCounts selection;
  std::string new_path;
  std::vector<std::string> companions, chronology;
};

RunFacts facts_of(const Outcome& o, const StatisticsOptions& stats, bool computed_ranking) {
  RunFacts facts;
  facts.data_path = o.files.data_path;
  facts.report_path = o.files.report_path;
  facts.layout = o.files.layout;
  facts.log_path = console::trimmed(o.files.log_name);
  facts.mended = o.collection.mended;
  facts.more_than_capacity = o.collection.more_than_capacity;
  facts.stopped_at_line = o.collection.stopped_at_line;
  facts.collection = o.collection;
  if (stats.any()) {
    facts.statistics = true;
    facts.computed_ranking = computed_ranking;
    facts.rbar = o.figures.statistics.rbar;
    facts.target_eps = stats.target_eps;
    facts.eps_target = o.figures.statistics.target;
  }
  if (stats.new_figures()) {
    const TreeFigures& trees = o.figures.statistics.trees;
    facts.trees = true;
    facts.depth_in_trees = stats.depth_in_trees;
    facts.method = method_lines(stats);
    facts.members = trees.members;
    facts.windows = trees.windows;
    facts.by_window = trees.by_window;
    facts.ids = o.figures.ids;
    facts.target_sss = stats.target_sss;
  }
  facts.sss_target = o.sss;
  facts.params = o.params;
  facts.includes = o.params.include_given;
  facts.excludes = o.params.exclude_length > 0;
  facts.reliable = o.described.reliable;
  facts.every_series = o.every_series;
  facts.selected = o.selection.series;
  facts.selected_rings = o.selection.rings;
  facts.years_below_before = years_below(o.described.summary.collection, o.params.target);
  facts.years_below_after = years_below(o.described.summary.selection, o.params.target);
  facts.new_path = o.new_path;
  facts.written.push_back(facts.log_path);
  if (!facts.new_path.empty()) facts.written.push_back(facts.new_path);
  for (const std::string& name : o.companions) facts.written.push_back(name);
  for (const std::string& name : o.chronology) facts.written.push_back(name);
  return facts;
}

}  // namespace

void run(Console& con, const RunOptions& options) {
  // A run answered beforehand has nobody at the screen to greet.
  if (!con.answers) {
    title(con);
    introduction(con);
  }
  const StatisticsOptions& stats = options.statistics;
  const RunFiles files = open_files(con, options);
  LineFile& log = *con.unit(kLogUnit).file;
  auto tables = std::make_unique<RunState>();
  RunState& t = *tables;
  t.orders.reset();
  t.values.set_limit(options.capacities.years);
  // A report's own figures stand; computed ones then only go to series.csv.
  const bool computed_ranking = stats.computed && !files.report();
  const bool figures_rank = files.report() || computed_ranking;
  announce_figures(con, log, stats, files.report(), computed_ranking);

  // The data file in its identified layout, for the scan and the copy pass.
  const SeriesReader read_data = [&con](datafiles::SeriesRecord& rec, datafiles::ValueBuffer& values,
                                        datafiles::MendedTally* tally) {
    datafiles::read_unit_series(con, kDataUnit, rec, values, tally);
  };
  std::optional<KeptSeries> scanned;
  if (stats.any() && !files.report()) scanned.emplace();
  const ScanResult collection =
      find_collection(con, log, files, t, options.capacities, read_data, scanned ? &*scanned : nullptr);
  const Figures figures = compute_figures(con, t, collection, stats, computed_ranking, scanned);
  con.screen.put(console::on_screen(collection_span_line(collection)));
  const std::optional<SssTarget> sss = settle_parameters(con, t, collection, figures, options, figures_rank);
  log_and_rank(con, log, t, collection, figures, sss, options, figures_rank);

  Copied copied = select_and_copy(con, log, t, collection, figures, options, read_data);
  const Described described = describe_selection(files, t, collection, figures, copied.chosen, stats);
  Outcome outcome{files, collection, figures, sss, t.params, described, false, {}, {}, {}, {}};
  // The record is told the run's figures once its files are written.
  const auto finish = [&] {
    if (options.finished) {
      RunFacts facts = facts_of(outcome, stats, computed_ranking);
      options.finished(con, facts);
    }
  };
  if (copied.chosen.every_series) {
    outcome.chronology = log_tree_results(con, log, stats, figures, collection.year_span(), described);
    outcome.companions = write_companions(con, console::trimmed(files.log_name), described.summary);
    outcome.every_series = true;
    outcome.selection = collection;
    log.flush();
    finish();
    throw console::Stop::normal_end("See LOG file for info");
  }

  console::close_unit(con, kDataUnit);
  if (copied.compact_unit != kNewUnit) write_new_file(con, log, options.output_layout, copied.decimals);
  outcome.selection = report_retained(con, log, t, files, collection, copied.compact_unit, options.capacities.series);
  outcome.chronology = log_tree_results(con, log, stats, figures, collection.year_span(), described);
  log_selected_lengths(log, t, outcome.selection);
  DEPRPT(log, collection.year_span(), outcome.selection.series, t.params.target, t.years, t.rows);

  // Only a run whose log is whole gives the new file its name. From here the
  // run finishes: a signal during the naming would leave a placed file
  // behind a log that says none was written.
  log.flush();
  console::signals::ending();
  console::close_unit(con, kNewUnit);
  if (!con.placed.empty()) outcome.new_path = con.placed.back();
  outcome.companions = write_companions(con, console::trimmed(files.log_name), described.summary);
  finish();
  throw console::Stop::normal_end("See LOG file for info on run");
}

}  // namespace velmar::selection
