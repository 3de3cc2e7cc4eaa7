/*
 * Turns finished figures into text: log records through console::write, and whole strings for the
 * two chronology layouts. No statistics are computed here and no state is kept between calls. The
 * index text takes one pass of index_series for the mean and one for the biweight mean, and a
 * failure in either gives an empty string, so a caller gets both series or neither. A missing
 * value appears as "none" or an omitted line in the log, an empty field in the CSV, and index 0
 * with 0 cores in the index layout.
 */
#include "selection/tree_log.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace velmar::selection {

namespace {

// Each pair is a closed range of years: {1890, 1895}, {1901, 1901} becomes "1890-1895, 1901".
std::string years_text(const std::vector<std::pair<int, int>>& runs) {
  std::string out;
  for (const auto& [from, to] : runs) {
    if (!out.empty()) out += ", ";
    out += std::to_string(from);
    if (to != from) out += "-" + std::to_string(to);
  }
  return out;
}

std::string six_decimals(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return std::string();
  char buf[64];
  // to_chars writes a decimal point whatever the locale, so commas in the CSV only separate
  // columns. A number too long for the buffer sets ec and gives an empty field.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::fixed, 6);
  std::string text(buf, ec == std::errc() ? end : buf);
  // A tiny negative such as -0.0000001 rounds to a signed zero, whose sign is dropped.
  return text == "-0.000000" ? "0.000000" : text;
}

// The identifier of a chronology: up to four letters or digits of the
// file's name, then the kind.
std::string chronology_id(const std::string& name, const char* kind) {
  std::string base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  std::string id;
  for (char c : base) {
    if (c == '.' || id.size() == 4) break;
    if (std::isalnum(static_cast<unsigned char>(c)))
      id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // "data/ab-12x.rwl" with kind "MN" gives AB12MN; a name with no letter or digit before its first
  // dot takes this fallback.
  if (id.empty()) id = "CHRN";
  id += kind;
  // Short names are filled to the A6 field: "a.rwl" gives AMN and three blanks.
  id.resize(6, ' ');
  return id;
}

constexpr long long kMarker = 9990;

// The entries from..to (both included) must be consecutive years, because a figure's position in
// pairs, not its year field, decides the year it is written under. Both range checks come before
// out is touched, so a false return leaves out as it was.
bool index_series(std::string& out, const std::vector<ChronologyYear>& years, std::size_t from, std::size_t to,
                  bool mean, const std::string& id) {
  // Pairs of (index, cores) from the decade's start: markers before the
  // first year and after the last.
  const int first = years[from].year;
  // The remainder is brought into 0..9 because % keeps the sign of a negative year: 1987 gives
  // 1980, and -13 gives -20 rather than -10.
  const int decade = first - ((first % 10) + 10) % 10;
  std::vector<std::pair<long long, long long>> pairs;
  for (int y = decade; y < first; ++y) pairs.emplace_back(kMarker, 0);
  for (std::size_t k = from; k <= to; ++k) {
    const std::optional<double>& v = mean ? years[k].mean : years[k].biweight;
    const double thousandths = v ? std::round(*v * 1000) : 0;
    // An index of 9990 or more would read as a marker, and one below -999 or a depth above 999
    // would overflow I4 or I3. The test is on the rounded figure, so 9.9896 is refused and 9.9894
    // passes as 9989.
    if (thousandths >= double(kMarker) || thousandths < -999 || years[k].cores > 999) return false;
    pairs.emplace_back(static_cast<long long>(thousandths), v ? years[k].cores : 0);
  }
  // At least one marker must follow the last year, so a series ending in a year such as 1989 gets
  // a further row of ten markers.
  do pairs.emplace_back(kMarker, 0);
  while (pairs.size() % 10 != 0);
  // pairs.size() is a multiple of 10 here, so the second test is on the starting year of the last
  // row, which must fit I4 like the first.
  if (decade < -999 || decade + static_cast<int>(pairs.size()) - 10 > 9999) return false;
  for (std::size_t k = 0; k < pairs.size(); k += 10) {
    std::vector<console::Item> items{id, static_cast<long long>(decade + static_cast<int>(k))};
    for (std::size_t j = k; j < k + 10; ++j) {
      items.emplace_back(pairs[j].first);
      items.emplace_back(pairs[j].second);
    }
    // One row is 6 + 4 + 10 * 7 = 80 columns, and takes the identifier, the decade and ten pairs
    // of items.
    for (const std::string& line : console::format("A6, I4, 10(I4, I3)", items).lines) out += line + "\r\n";
  }
  return true;
}

}  // namespace

// The wording follows the options of the run, so a change to how the figures are computed needs
// the matching change in these sentences.
std::vector<std::string> method_lines(const StatisticsOptions& options) {
  std::vector<std::string> lines{
      "Method of the computed figures (VELMAR computes on the values as given; it does",
      "  not detrend, so raw widths give raw-width statistics):",
      options.scaled_master ? "  correlation: Pearson, each series with the mean of the other series, each"
                            : "  correlation: Pearson, each series with the mean of the other series, at",
      options.scaled_master ? "    divided by its own mean first, at least 30 shared years;"
                            : "    least 30 shared years;",
      "  r-bar: the mean Pearson correlation of every pair of series sharing at least",
      "    30 years in a window of 50 years, windows moved by 25 years; each year",
      "    takes the window whose centre is nearest;",
  };
  lines.push_back("  trees and cores: as the data file names them, where it does; otherwise");
  if (options.ids.kind == IdsRule::Kind::Counts)
    lines.push_back("    from the identifiers, site " + std::to_string(options.ids.site) + ", tree " +
                    std::to_string(options.ids.tree) + ", core " + std::to_string(options.ids.core) + " characters;");
  else if (options.ids.kind == IdsRule::Kind::Auto)
    lines.push_back("    from the identifiers, a trailing run of letters (else the last digit) the core;");
  else
    lines.push_back("    every series is its own tree;");
  lines.insert(lines.end(), {
                                "  r-bar between trees (pairs of cores of different trees), within trees, and",
                                "    effective r-bar = rbar_bt / (rbar_wt + (1 - rbar_wt) / c_eff);",
                                "  EPS = n r / (1 + (n - 1) r) and SSS = n (1 + (N - 1) r) / (N (1 + (n - 1) r))",
                                "    with the effective r-bar and n, N the trees of each year (one n per year,",
                                "    where the field's R library takes one n per window);",
                            });
  lines.push_back(std::string("  sample depth and target counted in ") +
                  (options.depth_in_trees ? "trees." : "series."));
  return lines;
}

void log_method(console::RecordSink& log, const StatisticsOptions& options) {
  const std::vector<std::string> lines = method_lines(options);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The slash puts an empty record before the first line, setting the statement apart in the
    // log.
    if (k == 0)
      console::write(log, "/, A", lines[k]);
    else
      console::write(log, "A", lines[k]);
  }
}

void log_sss_target(console::RecordSink& log, double wanted, const SssTarget& t) {
  console::write(log, "/, 'SSS wanted', T36, F7.3", wanted);
  if (t.reached)
    console::write(log, "'Smallest target keeping it', T36, I7", t.target);
  else
    console::write(log, "'>> No target keeps it in every year; the target is the deepest,', I4", t.target);
  // lowest is empty when no year could be judged; the line is then left out.
  if (t.lowest) console::write(log, "'Lowest SSS of its selection', T36, F7.3", *t.lowest);
  if (!t.not_kept.empty()) console::write(log, "'>> SSS below it in the years ', A", years_text(t.not_kept));
}

void log_reliable_period(console::RecordSink& log, const ReliablePeriod& p) {
  // Years go out as text so that "none" can share the A7 field with them.
  auto from = [](const std::optional<int>& year) { return year ? std::to_string(*year) : std::string("none"); };
  console::write(log, "/, 'Reliable period (EPS and SSS at least', F6.3, ')'", p.threshold);
  console::write(log, "'  Collection (EPS) from', T36, A7", from(p.collection_from));
  console::write(log, "'  Selection (EPS and SSS) from', T36, A7", from(p.selection_from));
  if (p.sss_min)
    console::write(log, "'  Lowest SSS of the selection', T36, F7.3", *p.sss_min);
  else
    console::write(log, "'  Lowest SSS of the selection', T36, '   none'");
}

std::string chronology_index(const std::vector<ChronologyYear>& years, const std::string& name) {
  // Trimming looks at the mean alone; chronology() sets mean and biweight together, so both series
  // cover the same years. to is one past the last year kept, hence to - 1 in the calls below.
  std::size_t from = 0, to = years.size();
  while (from < years.size() && !years[from].mean) ++from;
  while (to > from && !years[to - 1].mean) --to;
  if (from == to) return std::string();
  std::string out;
  if (!index_series(out, years, from, to - 1, true, chronology_id(name, "MN")) ||
      !index_series(out, years, from, to - 1, false, chronology_id(name, "BW")))
    return std::string();
  return out;
}

std::string chronology_csv(const std::vector<ChronologyYear>& years, const TreeSelection& s) {
  std::string out = "year,mean,biweight,cores,trees,eps,sss\n";
  for (std::size_t k = 0; k < years.size(); ++k) {
    const ChronologyYear& y = years[k];
    // The selection's EPS and SSS are matched to years by position. Where s has no entry for a
    // year, the field stays empty and the row keeps its seven columns.
    out += std::to_string(y.year) + ',' + six_decimals(y.mean) + ',' + six_decimals(y.biweight) + ',' +
           std::to_string(y.cores) + ',' + std::to_string(y.trees) + ',' +
           six_decimals(k < s.eps_selection.size() ? s.eps_selection[k] : std::nullopt) + ',' +
           six_decimals(k < s.sss.size() ? s.sss[k] : std::nullopt) + '\n';
  }
  return out;
}

}  // namespace velmar::selection
