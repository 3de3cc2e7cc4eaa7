#include "commands/run_record.hpp"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "commands/json.hpp"
#include "datafiles/layouts.hpp"
#include "selection/companion_files.hpp"
#include "version.hpp"

namespace velmar::commands {

namespace {

// A double as the shortest text that reads back as it; none is null.
std::string real(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return "null";
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
  return ec == std::errc() ? std::string(buf, end) : "null";
}

std::string layout_name(char code) {
  if (code == console::code::Thousandths) return "measurement";
  if (const datafiles::Layout* l = datafiles::layout_of(code)) return std::string(l->name);
  return "";
}

struct Warning {
  datafiles::Mended kind;
  const char* name;
};
constexpr Warning kWarningNames[] = {
    {datafiles::Mended::MissingRing, "missing-rings"},
    {datafiles::Mended::Thousandths999, "999-read-as-0.999"},
    {datafiles::Mended::NoEndMarker, "no-end-marker"},
    {datafiles::Mended::OutOfOrder, "out-of-decade-order"},
    {datafiles::Mended::SkippedLine, "unreadable-lines-skipped"},
};

std::string strings(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + json_string(list[i]);
  return out + "]";
}

std::string year_or_null(const std::optional<int>& year) { return year ? std::to_string(*year) : "null"; }

// The figures by trees: the method, the grouping, the SSS target and the
// reliable period.
std::string trees_json(const selection::RunFacts& f) {
  std::ostringstream j;
  j << "  \"method\": " << strings(f.method) << ",\n";
  j << "  \"depth_unit\": " << json_string(f.depth_in_trees ? "trees" : "series") << ",\n";
  j << "  \"grouping\": [";
  for (std::size_t k = 0; k < f.members.size(); ++k)
    j << (k ? ",\n" : "\n") << "    {\"seq\": " << k + 1
      << ", \"id\": " << json_string(k < f.ids.size() ? f.ids[k] : "")
      << ", \"tree\": " << json_string(f.members[k].tree) << ", \"core\": " << json_string(f.members[k].core) << "}";
  j << (f.members.empty() ? "],\n" : "\n  ],\n");
  j << "  \"tree_windows\": [";
  for (std::size_t k = 0; k < f.windows.size() && k < f.by_window.size(); ++k) {
    const selection::TreeWindow& w = f.by_window[k];
    j << (k ? ",\n" : "\n") << "    {\"first\": " << f.windows[k].first << ", \"last\": " << f.windows[k].last
      << ", \"trees\": " << w.trees << ", \"rbar_bt\": " << real(w.rbar_bt) << ", \"rbar_wt\": " << real(w.rbar_wt)
      << ", \"c_eff\": " << real(w.c_eff) << ", \"rbar_eff\": " << real(w.r_eff) << "}";
  }
  j << (f.windows.empty() ? "],\n" : "\n  ],\n");
  if (f.target_sss) {
    j << "  \"target_sss\": {\"wanted\": " << real(f.target_sss);
    if (f.sss_target)
      j << ", \"target\": " << f.sss_target->target << ", \"reached\": " << (f.sss_target->reached ? "true" : "false")
        << ", \"lowest\": " << real(f.sss_target->lowest);
    j << "},\n";
  }
  if (f.reliable)
    j << "  \"reliable_period\": {\"threshold\": " << real(f.reliable->threshold)
      << ", \"from_collection\": " << year_or_null(f.reliable->collection_from)
      << ", \"from_selection\": " << year_or_null(f.reliable->selection_from)
      << ", \"sss_min\": " << real(f.reliable->sss_min) << "},\n";
  return j.str();
}

}  // namespace

std::string utc_iso8601(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

InputFile describe_input(const std::string& role, const std::string& name) {
  InputFile in{role, name, "", -1, 0};
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    in.path = real;
    std::free(real);
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    in.size = st.st_size;
    in.modified = st.st_mtime;
  }
  return in;
}

std::string run_record_json(const RecordContext& context, const selection::RunFacts& f,
                            const std::vector<InputFile>& inputs, const std::string& record) {
  std::ostringstream j;
  j << "{\n";
  j << "  \"program\": \"velmar\",\n";
  j << "  \"version\": " << json_string(std::string(kVersion) + kEdition) << ",\n";
  j << "  \"started\": " << json_string(utc_iso8601(context.started)) << ",\n";
  j << "  \"started_by\": " << json_string(context.dialogue ? "dialogue" : "command line") << ",\n";
  j << "  \"arguments\": " << strings(context.arguments) << ",\n";
  j << "  \"inputs\": [";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputFile& in = inputs[i];
    j << (i ? ",\n" : "\n") << "    {\"role\": " << json_string(in.role) << ", \"name\": " << json_string(in.name)
      << ", \"path\": " << (in.path.empty() ? "null" : json_string(in.path)) << ", \"size\": ";
    if (in.size < 0)
      j << "null, \"modified\": null}";
    else
      j << in.size << ", \"modified\": " << json_string(utc_iso8601(in.modified)) << "}";
  }
  j << (inputs.empty() ? "],\n" : "\n  ],\n");
  const std::string layout = layout_name(f.layout);
  j << "  \"layout\": " << (layout.empty() ? "null" : json_string(layout)) << ",\n";
  const selection::Parameters& p = f.params;
  j << "  \"parameters\": {\"target\": " << p.target << ", \"length_weight\": " << json_number(p.length_weight)
    << ", \"correlation_weight\": " << json_number(p.corr_weight)
    << ", \"sensitivity_weight\": " << json_number(p.sens_weight)
    << ", \"include_length\": " << (f.includes ? std::to_string(p.include_length) : "null")
    << ", \"exclude_length\": " << (f.excludes ? std::to_string(p.exclude_length) : "null") << "},\n";
  if (f.statistics) {
    j << "  \"statistics\": {\"correlation_and_sensitivity\": "
      << (f.computed_ranking      ? "\"computed\""
          : f.report_path.empty() ? "null"
                                  : "\"report\"")
      << ", \"rbar\": " << real(f.rbar) << ", \"target_eps\": " << real(f.target_eps)
      << ", \"eps_target_depth\": " << (f.eps_target ? std::to_string(f.eps_target->depth) : "null")
      << ", \"eps_target_reached\": " << (f.eps_target ? (f.eps_target->reached ? "true" : "false") : "null") << "},\n";
  }
  if (f.trees) j << trees_json(f);
  j << "  \"reading_warnings\": [";
  bool any = false;
  auto warning = [&](const std::string& kind, long count, long line) {
    j << (any ? ",\n" : "\n") << "    {\"kind\": " << json_string(kind) << ", \"count\": " << count
      << ", \"first_line\": " << (line > 0 ? std::to_string(line) : "null") << "}";
    any = true;
  };
  for (const Warning& w : kWarningNames)
    if (f.mended[w.kind].count > 0) warning(w.name, f.mended[w.kind].count, f.mended[w.kind].first_line);
  for (const std::string& note : f.mended.notes) {
    j << (any ? ",\n" : "\n")
      << "    {\"kind\": \"layout-note\", \"count\": 1, \"first_line\": null, \"text\": " << json_string(note) << "}";
    any = true;
  }
  if (f.stopped_at_line > 0) warning("reading-stopped", 1, f.stopped_at_line);
  if (f.more_than_capacity) warning("series-after-the-600th-not-used", 1, 0);
  j << (any ? "\n  ],\n" : "],\n");
  j << "  \"collection\": {\"series\": " << f.series << ", \"rings\": " << f.rings << ", \"first\": " << f.first
    << ", \"last\": " << f.last << "},\n";
  j << "  \"selection\": {\"every_series_needed\": " << (f.every_series ? "true" : "false")
    << ", \"series\": " << f.selected << ", \"rings\": " << f.selected_rings
    << ", \"years_below_target_before\": " << f.years_below_before
    << ", \"years_below_target_after\": " << f.years_below_after << "},\n";
  // A script finds this run's own files here, whatever names were free.
  j << "  \"log\": " << json_string(f.log_path) << ",\n";
  j << "  \"record\": " << (record.empty() ? "null" : json_string(record)) << ",\n";
  std::vector<std::string> written = f.written;
  if (!record.empty()) written.push_back(record);
  j << "  \"files_written\": " << strings(written) << "\n";
  j << "}\n";
  return j.str();
}

std::string write_run_record(console::Console& con, const RecordContext& context, selection::RunFacts& facts) {
  std::vector<InputFile> inputs;
  if (!facts.data_path.empty()) inputs.push_back(describe_input("data", facts.data_path));
  if (!facts.report_path.empty()) inputs.push_back(describe_input("report", facts.report_path));
  const std::string name = record_name(facts.log_path);
  std::string json = run_record_json(context, facts, inputs, name);
  if (!selection::write_companion_file(con, name, json)) return run_record_json(context, facts, inputs, "");
  facts.written.push_back(name);
  return json;
}

}  // namespace velmar::commands
