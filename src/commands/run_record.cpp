/*
 * Describes a finished run as one JSON document and writes it to a file beside the run's log.
 * write_run_record gathers the inputs, has run_record_json build the text through the section
 * writers, and then writes the file. The section writers share one JsonWriter and must each close
 * what they open, since the outer object stays open around them. Many missing values are written
 * as null under their usual name, but the statistics and tree sections are left out when the run
 * has none.
 */
#include "commands/run_record.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "commands/json.hpp"
#include "datafiles/layouts.hpp"
#include "selection/companion_files.hpp"
#include "version.hpp"

namespace velmar::commands {

namespace {

// Thousandths is named before the table of layouts is asked. A code without a layout gives an
// empty name, which the record shows as null.
std::string layout_name(char code) {
  if (code == console::code::Thousandths) return "measurement";
  if (const datafiles::Layout* l = datafiles::layout_of(code)) return std::string(l->name);
  return "";
}

struct Warning {
  datafiles::Mended kind;
  const char* name;
};
// The order here is the order in which these kinds appear in the record.
constexpr Warning kWarningNames[] = {
    {datafiles::Mended::MissingRing, "missing-rings"},
    {datafiles::Mended::Thousandths999, "999-read-as-0.999"},
    {datafiles::Mended::NoEndMarker, "no-end-marker"},
    {datafiles::Mended::OutOfOrder, "out-of-decade-order"},
    {datafiles::Mended::SkippedLine, "unreadable-lines-skipped"},
};

using Style = JsonWriter::Style;

// An empty text as null: none was given or found.
std::optional<std::string> or_null(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The figures by trees: the method, the grouping, the SSS target and the
// reliable period.
void write_trees(JsonWriter& j, const selection::RunFacts& f) {
  j.key("method").strings(f.method);
  j.member("depth_unit", f.depth_in_trees ? "trees" : "series");
  j.key("grouping").begin_array(Style::Lines);
  // seq counts from 1. ids is matched by index and may be shorter than members: a missing id is
  // written as an empty text, not as null.
  for (std::size_t k = 0; k < f.members.size(); ++k)
    j.object_of("seq", k + 1, "id", k < f.ids.size() ? f.ids[k] : "", "tree", f.members[k].tree, "core",
                f.members[k].core);
  j.end_array();
  j.key("tree_windows").begin_array(Style::Lines);
  // An entry of windows and the figures in by_window belong together by index; the loop stops at
  // the shorter list.
  for (std::size_t k = 0; k < f.windows.size() && k < f.by_window.size(); ++k) {
    const selection::TreeWindow& w = f.by_window[k];
    j.object_of("first", f.windows[k].first, "last", f.windows[k].last, "trees", w.trees, "rbar_bt", w.rbar_bt,
                "rbar_wt", w.rbar_wt, "c_eff", w.c_eff, "rbar_eff", w.r_eff);
  }
  j.end_array();
  if (f.target_sss) {
    // The object is left open so that the outcome can join the wish; without an outcome it holds
    // wanted alone.
    j.key("target_sss").begin_object().member("wanted", f.target_sss);
    if (f.sss_target)
      j.member("target", f.sss_target->target)
          .member("reached", f.sss_target->reached)
          .member("lowest", f.sss_target->lowest);
    j.end_object();
  }
  if (f.reliable)
    j.key("reliable_period")
        .object_of("threshold", f.reliable->threshold, "from_collection", f.reliable->collection_from, "from_selection",
                   f.reliable->selection_from, "sss_min", f.reliable->sss_min);
}

void write_inputs(JsonWriter& j, const std::vector<InputFile>& inputs) {
  j.key("inputs").begin_array(Style::Lines);
  for (const InputFile& in : inputs) {
    j.begin_object().member("role", in.role).member("name", in.name);
    j.member("path", or_null(in.path));
    // A negative size is describe_input's mark for a file it could not examine; a date made from
    // the zero beside it would read 1970.
    if (in.size < 0)
      j.member("size", nullptr).member("modified", nullptr);
    else
      j.member("size", in.size).member("modified", utc_iso8601(in.modified));
    j.end_object();
  }
  j.end_array();
}

void write_parameters(JsonWriter& j, const selection::RunFacts& f) {
  const selection::Parameters& p = f.params;
  // Whether the two lengths count is decided by f.includes and f.excludes, not by the numbers, so
  // that an unused one is null and not 0.
  j.key("parameters")
      .object_of("target", p.target, "length_weight", p.length_weight, "correlation_weight", p.corr_weight,
                 "sensitivity_weight", p.sens_weight, "include_length",
                 f.includes ? std::optional<int>(p.include_length) : std::nullopt, "exclude_length",
                 f.excludes ? std::optional<int>(p.exclude_length) : std::nullopt);
}

void write_statistics(JsonWriter& j, const selection::RunFacts& f) {
  // The key waits for its value here: exactly one of the branches below has to write it before the
  // next name.
  j.key("statistics").begin_object().key("correlation_and_sensitivity");
  if (f.computed_ranking)
    j.value("computed");
  else if (f.report_path.empty())
    j.value(nullptr);
  else
    j.value("report");
  j.member("rbar", f.rbar).member("target_eps", f.target_eps);
  // Both names are written either way, so a reader finds the same members with or without an
  // outcome.
  if (f.eps_target)
    j.member("eps_target_depth", f.eps_target->depth).member("eps_target_reached", f.eps_target->reached);
  else
    j.member("eps_target_depth", nullptr).member("eps_target_reached", nullptr);
  j.end_object();
}

void write_warnings(JsonWriter& j, const selection::RunFacts& f) {
  // Returns with the object still open, so that a caller can add a member, as the layout notes do
  // with their text; each caller must end it. A line of 0 means that no line is known and becomes
  // null.
  const auto warning = [&j](std::string_view kind, long count, long line) -> JsonWriter& {
    return j.begin_object()
        .member("kind", kind)
        .member("count", count)
        .member("first_line", line > 0 ? std::optional<long>(line) : std::nullopt);
  };
  j.key("reading_warnings").begin_array(Style::Lines);
  for (const Warning& w : kWarningNames)
    if (f.mended[w.kind].count > 0) warning(w.name, f.mended[w.kind].count, f.mended[w.kind].first_line).end_object();
  for (const std::string& note : f.mended.notes) warning("layout-note", 1, 0).member("text", note).end_object();
  if (f.stopped_at_line > 0) warning("reading-stopped", 1, f.stopped_at_line).end_object();
  if (f.more_than_capacity) warning("series-after-the-600th-not-used", 1, 0).end_object();
  j.end_array();
}

}  // namespace

std::string utc_iso8601(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// The path and the file's size and time are looked up separately, and a failure of either leaves
// its default. realpath allocates the result when given a null buffer, hence the free.
InputFile describe_input(const std::string& role, const std::string& name) {
  InputFile in{role, name, "", -1, 0};
  if (char* resolved = ::realpath(name.c_str(), nullptr)) {
    in.path = resolved;
    std::free(resolved);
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
  JsonWriter j;
  j.begin_object(Style::Lines);
  j.member("program", "velmar");
  j.member("version", std::string(kVersion) + kEdition);
  j.member("started", utc_iso8601(context.started));
  j.member("started_by", context.dialogue ? "dialogue" : "command line");
  j.key("arguments").strings(context.arguments);
  write_inputs(j, inputs);
  j.member("layout", or_null(layout_name(f.layout)));
  write_parameters(j, f);
  if (f.statistics) write_statistics(j, f);
  if (f.trees) write_trees(j, f);
  write_warnings(j, f);
  const selection::SeriesCounts& c = f.collection;
  j.key("collection").object_of("series", c.series, "rings", c.rings, "first", c.first, "last", c.last);
  j.key("selection")
      .object_of("every_series_needed", f.every_series, "series", f.selected, "rings", f.selected_rings,
                 "years_below_target_before", f.years_below_before, "years_below_target_after", f.years_below_after);
  // A script finds this run's own files here, whatever names were free.
  j.member("log", f.log_path);
  j.member("record", or_null(record));
  std::vector<std::string> written = f.written;
  if (!record.empty()) written.push_back(record);
  j.key("files_written").strings(written);
  j.end_object();
  return j.text() + "\n";
}

std::string write_run_record(console::Console& con, const RecordContext& context, selection::RunFacts& facts) {
  std::vector<InputFile> inputs;
  if (!facts.data_path.empty()) inputs.push_back(describe_input("data", facts.data_path));
  if (!facts.report_path.empty()) inputs.push_back(describe_input("report", facts.report_path));
  const std::string name = record_name(facts.log_path);
  // The record names itself, so its text must exist before its file does. If writing fails, the
  // text is built again without the name: record becomes null and the file list leaves it out. The
  // name joins facts.written only afterwards, because run_record_json adds it itself and would
  // otherwise list it twice.
  std::string json = run_record_json(context, facts, inputs, name);
  if (!selection::write_companion_file(con, name, json)) return run_record_json(context, facts, inputs, "");
  facts.written.push_back(name);
  return json;
}

}  // namespace velmar::commands
