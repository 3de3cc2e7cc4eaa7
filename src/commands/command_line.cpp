/*
 * Turns the program's arguments into one CommandLine, or throws UsageError with the text to show.
 * One table of options drives parsing and help alike: each row says where the option may stand,
 * how its value is read and checked, and which field its take fills. The first argument picks the
 * path: an option that stands alone, a command word, or else the dialogue, whose other arguments
 * are file names. Values are checked one at a time as they are read; rules between options wait
 * until the last argument has been taken, since options come in any order.
 */
#include "commands/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "datafiles/layouts.hpp"

namespace velmar::commands {

namespace {

// The bounds in the table are doubles, and this value is held exactly. As the upper bound of the
// Whole options it is what makes their casts to a 32-bit integer lossless.
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

// Never returns, and callers lean on that: read_value dereferences its optional straight after a
// call made for the empty case. Keep it throwing and keep the attribute.
[[noreturn]] void usage(const std::string& message) { throw UsageError{message}; }

// The choices of --layout are the names of the table of layouts.
char layout_code(const std::string& text) {
  // A name the table of layouts lacks becomes Unknown here and is not refused; refusing is the
  // work of the Choice check, which has already run on the text.
  const datafiles::Layout* l = datafiles::layout_named(text);
  return l ? l->code : console::code::Unknown;
}

// Csv is the answer for every other text, which is right only because read_value lets through the
// three names of the --output-layout row. A name added to that row needs a line here, or it would
// silently give Csv.
datafiles::OutputLayout output_layout(const std::string& text) {
  if (text == "compact") return datafiles::OutputLayout::Compact;
  if (text == "measurement") return datafiles::OutputLayout::Measurement;
  return datafiles::OutputLayout::Csv;
}

// Declared ahead of its definition because shard_option, which the table of options calls, stands
// above it.
std::optional<long long> whole_number(std::string_view text);

// K/N: the K-th of N parts, 1 <= K <= N.
void shard_option(CommandLine& cl, const std::string& v) {
  // Without a slash the first substr takes the whole text and n stays empty, so "3" is refused
  // like "3/". For "2/5" k is 2 and n is 5.
  const std::size_t slash = v.find('/');
  const std::optional<long long> k = whole_number(std::string_view(v).substr(0, slash));
  const std::optional<long long> n =
      slash == std::string::npos ? std::nullopt : whole_number(std::string_view(v).substr(slash + 1));
  // The empty cases are tested first, so the dereferences after them are sound. The upper limit on
  // N, with K no greater than N, also makes both casts to int below lossless.
  if (!k || !n || *n < 1 || *n > 1000000 || *k < 1 || *k > *n)
    usage("--shard: '" + v + "' is not K/N with 1 <= K <= N <= 1000000");
  cl.shard = static_cast<int>(*k);
  // N is at least 1 here, so parse_command can read a count other than 0 as a sign that --shard
  // was given.
  cl.shards = static_cast<int>(*n);
}

// "auto", or the characters of site, tree and core: "3,2,1".
selection::IdsRule ids_rule(const std::string& text) {
  // "3,2,1" gives site 3, tree 2 and core 1. The text is cut at its commas, each part becomes a
  // count or -1, and only then is the list judged as a whole, so each malformed text ends in the
  // same message.
  selection::IdsRule rule;
  if (text == "auto") {
    rule.kind = selection::IdsRule::Kind::Auto;
    return rule;
  }
  std::vector<int> counts;
  std::size_t from = 0;
  for (;;) {
    // At the last part find gives npos, and min turns that into the end of the text, which is also
    // the loop's way out.
    const std::size_t comma = std::min(text.find(',', from), text.size());
    int n = -1;
    const char* end = text.data() + comma;
    auto [at, ec] = std::from_chars(text.data() + from, end, n);
    // A part counts only when it is digits to its very end and not empty: "3,,1" gives 3, -1, 1,
    // and "3,2x,1" fails because reading stops at the x. Keeping each part to 8 or less also keeps
    // the sum below from overflowing.
    counts.push_back(ec == std::errc() && at == end && comma > from && n >= 0 && n <= 8 ? n : -1);
    if (comma == text.size()) break;
    from = comma + 1;
  }
  // The size is tested first because the indexing after it needs three parts. Site and core may be
  // 0 characters long, the tree may not: "0,3,0" passes, "3,0,1" does not, and "4,4,1" fails on
  // its sum of 9.
  const bool valid = counts.size() == 3 && counts[0] >= 0 && counts[1] >= 1 && counts[2] >= 0 &&
                     counts[0] + counts[1] + counts[2] <= 8;
  if (!valid)
    usage("--ids: '" + text + "' is not auto nor SITE,TREE,CORE (characters of each, tree 1 or more, 8 in all)");
  rule.kind = selection::IdsRule::Kind::Counts;
  rule.site = counts[0];
  rule.tree = counts[1];
  rule.core = counts[2];
  return rule;
}

// A fraction above 0 and at most 1 (the table's bounds keep it to 0..1).
double above_zero(const char* option, const OptionValue& v) {
  // The bounds in the table are closed or open at both ends together, so a range open at 0 and
  // closed at 1 needs this second test: "0" passes read_value and is refused here, "1" passes
  // both.
  if (v.real <= 0) usage(std::string(option) + ": '" + v.text + "' is not a number above 0 and at most 1");
  return v.real;
}

// Adding an option is one row here and, where it needs one, a field in
// CommandLine for its value. The kind reads and checks the value before
// `take` sees it; a take that refuses more calls usage() with the option's
// name first, as every refusal here does.
const OptionSpec kOptions[] = {
    {.name = "--output",
     .short_name = "-o",
     .kind = ValueKind::Text,
     .value_name = "NEWFILE",
     .where = kSelect,
     .help = "the new file",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.new_file = v.text; }},
    {.name = "--report",
     .kind = ValueKind::Text,
     .value_name = "FILE",
     .where = kSelect,
     .help = "the crossdating report",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.report = v.text; }},
    {.name = "--log",
     .kind = ValueKind::Text,
     .value_name = "NAME",
     .where = kSelect,
     .help = "the log's name (default: after NEWFILE)",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.log = v.text; }},
    {.name = "--layout",
     .kind = ValueKind::Choice,
     .choices = "compact|measurement|index|heidelberg|template|csv|xml",
     .handed_on = true,
     .help = "the data file's layout (default: the one its\nfirst lines show); csv: comma, semicolon or\ntab "
             "between columns; template: the archive's\ntemplate files",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.layout = layout_code(v.text); }},
    {.name = "--output-layout",
     .kind = ValueKind::Choice,
     .choices = "compact|measurement|csv",
     .handed_on = true,
     .help = "the new file's layout (default compact); batch\nnames it STEM.cmp, STEM.rwl or STEM.csv",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.output_layout = output_layout(v.text); }},
    {.name = "--target",
     .kind = ValueKind::Whole,
     .value_name = "N",
     .low = 1,
     .high = kIntMax,
     .handed_on = true,
     .help = "target sample depth, 1 or more (default 20)",
     .take =
         [](CommandLine& cl, const OptionValue& v) {
           // The range of this row has already kept the value within 1 and kIntMax, so the cast
           // loses nothing.
           cl.settings.params.target = static_cast<std::int32_t>(v.whole);
           // The value alone cannot tell a target typed as 20 from the default of 20;
           // parse_command needs this flag to refuse --target beside --target-eps or --target-sss.
           cl.settings.target_given = true;
         }},
    {.name = "--length-weight",
     .kind = ValueKind::Real,
     .value_name = "W",
     .handed_on = true,
     .help = "weight of the length ranking (default 1.0)",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.params.length_weight = static_cast<float>(v.real); }},
    {.name = "--correlation-weight",
     .kind = ValueKind::Real,
     .value_name = "W",
     .handed_on = true,
     .help = "weight of the correlation ranking (default 1.5)",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.params.corr_weight = static_cast<float>(v.real); }},
    {.name = "--sensitivity-weight",
     .kind = ValueKind::Real,
     .value_name = "W",
     .handed_on = true,
     .help = "weight of the sensitivity ranking (default 0.5)\n(a weight of 0 leaves its ranking out)",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.params.sens_weight = static_cast<float>(v.real); }},
    {.name = "--include-length",
     .kind = ValueKind::Whole,
     .value_name = "N",
     .low = 1,
     .high = kIntMax,
     .handed_on = true,
     .help = "include every series of N years or more",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.params.include_length = static_cast<std::int32_t>(v.whole); }},
    {.name = "--exclude-length",
     .kind = ValueKind::Whole,
     .value_name = "N",
     .low = 1,
     .high = kIntMax,
     .handed_on = true,
     .help = "never add a series shorter than N years",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.params.exclude_length = static_cast<std::int32_t>(v.whole); }},
    {.name = "--overwrite",
     .handed_on = true,
     .help = "replace an existing new file",
     .take = [](CommandLine& cl, const OptionValue&) { cl.settings.overwrite = true; }},
    {.name = "--json",
     .where = kSelect,
     .help = "the run record on standard output, the screen on\nstandard error",
     .take = [](CommandLine& cl, const OptionValue&) { cl.settings.json = true; }},
    {.name = "--quiet",
     .help = "no screen output but errors",
     .take = [](CommandLine& cl, const OptionValue&) { cl.settings.quiet = true; }},
    {.name = "--statistics",
     .kind = ValueKind::Choice,
     .choices = "computed",
     .where = kEverywhere,
     .handed_on = true,
     .help = "rank by correlation and mean sensitivity computed\nfrom the series (where no report is given), "
             "and\nadd r-bar and EPS year by year to depth.csv",
     .take = [](CommandLine& cl, const OptionValue&) { cl.settings.statistics.computed = true; }},
    {.name = "--target-eps",
     .kind = ValueKind::Real,
     .value_name = "E",
     .low = 0,
     .high = 1,
     .ranged = true,
     .open = true,
     .where = kEverywhere,
     .handed_on = true,
     .help = "the smallest target whose EPS at the whole span's\nr-bar reaches E (0 < E < 1); not with --target",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.statistics.target_eps = v.real; }},
    {.name = "--master",
     .kind = ValueKind::Choice,
     .choices = "scaled|plain",
     .where = kEverywhere,
     .handed_on = true,
     .help = "scaled: each other series divided by its own mean\nbefore the master of a computed correlation is\n"
             "formed (default plain; takes --statistics)",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.statistics.scaled_master = v.text == "scaled"; }},
    {.name = "--ids",
     .kind = ValueKind::Text,
     .value_name = "SITE,TREE,CORE|auto",
     .where = kEverywhere,
     .handed_on = true,
     .help = "the tree and core of each series from its\nidentifier: characters of each part, or the\n"
             "rule of the README; figures then count trees",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.statistics.ids = ids_rule(v.text); }},
    {.name = "--depth-unit",
     .kind = ValueKind::Choice,
     .choices = "trees|series",
     .where = kEverywhere,
     .handed_on = true,
     .help = "what the target and the depths count (default\nseries)",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.settings.statistics.depth_in_trees = v.text == "trees"; }},
    {.name = "--reliable",
     .kind = ValueKind::Real,
     .value_name = "C",
     .low = 0,
     .high = 1,
     .ranged = true,
     .where = kEverywhere,
     .handed_on = true,
     .help = "the threshold of the reliable period (default\n0.85; 0 < C <= 1)",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.statistics.reliable = above_zero("--reliable", v); }},
    {.name = "--target-sss",
     .kind = ValueKind::Real,
     .value_name = "S",
     .low = 0,
     .high = 1,
     .ranged = true,
     .handed_on = true,
     .help = "the smallest target whose selection keeps SSS\nat S or above (0 < S <= 1); not with --target",
     .take = [](CommandLine& cl,
                const OptionValue& v) { cl.settings.statistics.target_sss = above_zero("--target-sss", v); }},
    {.name = "--chronology",
     .kind = ValueKind::Text,
     .value_name = "FILE",
     .where = kSelect,
     .help = "the selection's chronology in the index layout,\nand FILE.csv",
     .take =
         [](CommandLine& cl, const OptionValue& v) {
           // The Text kind checks nothing, so "--chronology=" arrives here with an empty value.
           if (v.text.empty()) usage("--chronology: the file name is empty");
           cl.settings.statistics.chronology = v.text;
         }},
    {.name = "--out-dir",
     .kind = ValueKind::Text,
     .value_name = "DIR",
     .where = kBatch,
     .help = "where batch writes",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.out_dir = v.text; }},
    {.name = "--jobs",
     .kind = ValueKind::Whole,
     .value_name = "N",
     .low = 1,
     .high = kIntMax,
     .where = kBatch,
     .help = "runs at a time (default: the cores; at most 256,\nand as many as the limits on open files and\n"
             "processes leave room for)",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.jobs = static_cast<int>(std::min(v.whole, 256LL)); }},
    {.name = "--shard",
     .kind = ValueKind::Text,
     .value_name = "K/N",
     .where = kBatch,
     .help = "run every N-th FILE from the K-th only, into\nDIR/summary.K-of-N.csv with each file's position",
     .take = [](CommandLine& cl, const OptionValue& v) { shard_option(cl, v.text); }},
    {.name = "--merge",
     .kind = ValueKind::Text,
     .value_name = "DIR",
     .where = kBatch,
     .help = "join DIR's summary.K-of-N.csv parts into\nDIR/summary.csv, in the order of the whole list",
     .take = [](CommandLine& cl, const OptionValue& v) { cl.merge_dir = v.text; }},
    {.name = "--help",
     .where = kAlone,
     .help = "show this text and exit",
     .take = [](CommandLine& cl, const OptionValue&) { cl.command = Command::Help; }},
    {.name = "--version",
     .where = kAlone,
     .help = "show the version and exit",
     .take = [](CommandLine& cl, const OptionValue&) { cl.command = Command::Version; }},
};

// The order settles ties in nearest_command, where the earlier word wins. A word added here must
// also be mapped in parse_command_line, which takes each word but "select" for batch.
constexpr const char* kCommands[] = {"select", "batch"};

// Ten digits are enough to print 2147483647 in full; the stream's default of six would show the
// upper bound of --target as 2.14748e+09.
std::string number_text(double v) {
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

// The one number rule of the command line: at most one sign, '+' or '-',
// before the digits.
std::string_view unsigned_part(std::string_view text, bool& negative) {
  // Returns the text after the sign and reports a minus through negative. A second sign gives an
  // empty view, which both number readers refuse; without that test "--5" would be read as a real
  // number, since from_chars takes a minus of its own for a double.
  negative = text.starts_with('-');
  if (text.starts_with('+') || negative) text.remove_prefix(1);
  if (text.starts_with('+') || text.starts_with('-')) return {};
  return text;
}

// Reads the digits without their sign and puts the sign back at the end: "-12" is read as 12 and
// returned as -12. Empty text, a letter after the digits and a number too large all give nullopt.
std::optional<long long> whole_number(std::string_view text) {
  bool negative = false;
  const std::string_view digits = unsigned_part(text, negative);
  unsigned long long v = 0;
  const char* end = digits.data() + digits.size();
  auto [at, ec] = std::from_chars(digits.data(), end, v);
  if (digits.empty() || ec != std::errc() || at != end) return std::nullopt;
  // Holds the magnitude to what a long long can carry, so that neither the cast nor the negation
  // below can overflow. The range is therefore symmetric, and the lowest long long itself is
  // refused.
  if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
  const long long s = static_cast<long long>(v);
  return negative ? -s : s;
}

std::optional<double> real_number(std::string_view text) {
  bool negative = false;
  const std::string_view digits = unsigned_part(text, negative);
  double v = 0;
  const char* end = digits.data() + digits.size();
  auto [at, ec] = std::from_chars(digits.data(), end, v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan" for a double; the isfinite test keeps them out, so
  // comparisons with the bounds can be relied on later.
  if (digits.empty() || ec != std::errc() || at != end || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

// Compares the text with each whole piece between bars, so "comp" does not match "compact", and
// "compact|csv" matches nothing, as no piece holds a bar.
bool one_of(const std::string& text, std::string_view choices) {
  for (std::size_t at = 0; at <= choices.size();) {
    const std::size_t bar = std::min(choices.find('|', at), choices.size());
    if (choices.substr(at, bar - at) == text) return true;
    at = bar + 1;
  }
  return false;
}

std::string choice_list(std::string_view choices) {
  std::string list(choices);
  // A single choice is named by itself, giving "is not computed" and not "is not one of computed".
  if (list.find('|') == std::string::npos) return list;
  std::string out = "one of ";
  for (char c : list) out += c == '|' ? std::string(", ") : std::string(1, c);
  return out;
}

// The value as its kind reads it; a refusal names the option.
OptionValue read_value(const OptionSpec& o, const std::string& text) {
  const std::string name = o.name;
  OptionValue v;
  v.text = text;
  // Only Whole and Real fill a number; for the other kinds the take function has just the text.
  // Whole applies low and high to each of its rows, Real only to rows that set ranged.
  switch (o.kind) {
    case ValueKind::None:
    case ValueKind::Text: break;
    case ValueKind::Choice:
      if (!one_of(text, o.choices)) usage(name + ": '" + text + "' is not " + choice_list(o.choices));
      break;
    case ValueKind::Whole: {
      const std::optional<long long> n = whole_number(text);
      if (!n) usage(name + ": '" + text + "' is not a whole number");
      if (static_cast<double>(*n) < o.low || static_cast<double>(*n) > o.high)
        usage(name + ": " + text + " is out of range (" + number_text(o.low) + " to " + number_text(o.high) + ")");
      v.whole = *n;
      break;
    }
    case ValueKind::Real: {
      const std::optional<double> r = real_number(text);
      // Without ranged any finite number passes, so the weights may be negative. With open both
      // bounds are shut out: --target-eps refuses 0 and 1, while --reliable gets both through this
      // line.
      const bool inside = r && (!o.ranged || (o.open ? *r > o.low && *r < o.high : *r >= o.low && *r <= o.high));
      // In a ranged row, text that is no number gets this message too, so the next test is left
      // with the unranged rows.
      if (!inside && o.ranged)
        usage(name + ": '" + text + "' is not a number between " + number_text(o.low) + " and " + number_text(o.high) +
              (o.open ? " (both left out)" : ""));
      if (!inside) usage(name + ": '" + text + "' is not a number");
      v.real = *r;
      // The value is certain to be present here, because both refusals above throw.
      break;
    }
  }
  return v;
}

// The result points into the table and lives as long as the program. Most rows have an empty short
// name, and the test for it keeps an empty argument from matching the first of them.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.name || (*o.short_name != '\0' && name == o.short_name)) return &o;
  return nullptr;
}

const char* where_name(unsigned where) {
  if (where == kSelect) return "select";
  if (where == kBatch) return "batch";
  return "the dialogue";
}

// The arguments one at a time; an option's value follows it or its "=".
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return at_ >= args_.size(); }
  const std::string& next() { return args_[at_++]; }

 private:
  // A reference, so the vector must outlive this object. It also keeps the strings that next()
  // returns valid after later calls.
  const std::vector<std::string>& args_;
  // Starts past the program's name in args[0]. next() does not check the end, so each caller asks
  // done() first.
  std::size_t at_ = 1;
};

// Takes the option `arg` (with its value) in the command `where`.
void take_option(CommandLine& cl, const std::string& arg, Arguments& a, unsigned where) {
  // Finds the row, checks that it may stand in this command, fetches the value, and only then
  // calls take. A refusal at any step throws before the option is recorded in as_given.
  std::string name = arg;
  std::optional<std::string> inline_value;
  // Only long options take "=", and the first one splits: "--out-dir=a=b" gives the value "a=b".
  // "-o=x" is looked up whole and is unknown.
  if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
    inline_value = arg.substr(eq + 1);
    name = arg.substr(0, eq);
  }
  const OptionSpec* o = find_option(name);
  // An option that stands alone is accepted by parse_command_line as the first and only argument,
  // so meeting one here means that it has company.
  if (o == nullptr || (o->where & kAlone) != 0) {
    if (o != nullptr) usage(name + ": takes no other argument");
    usage(where == kDialogue ? "unknown option " + arg : std::string(where_name(where)) + ": unknown option " + name);
  }
  if ((o->where & where) == 0) usage(name + ": not an option of " + where_name(where));
  std::string text;
  if (o->kind == ValueKind::None) {
    if (inline_value) usage(name + ": takes no value");
  } else if (inline_value) {
    text = *inline_value;
  } else {
    if (a.done()) usage(name + ": a value is missing");
    // The next argument is the value whatever it looks like, so "--length-weight -1" works, and a
    // "--" in this place is a value and not the end of the options.
    text = a.next();
  }
  o->take(cl, read_value(*o, text));
  if (o->handed_on) {
    // Name and value go in as two entries whichever way they were typed: "--target=20" and
    // "--target 20" both add "--target" and "20". Repeated options are all kept, in their order.
    cl.settings.as_given.push_back(o->name);
    if (o->kind != ValueKind::None) cl.settings.as_given.push_back(text);
  }
}

// The master is formed only where the correlations are computed.
void check_statistics(const SelectionSettings& s) {
  // "--master plain" passes without --statistics, because it leaves scaled_master false.
  if (s.statistics.scaled_master && !s.statistics.computed) usage("--master: takes --statistics computed");
}

void parse_command(CommandLine& cl, Arguments& a) {
  const unsigned where = cl.command == Command::Select ? kSelect : kBatch;
  bool options_end = false;
  while (!a.done()) {
    const std::string arg = a.next();
    // Once "--" has been seen everything is a file name, a second "--" included, which is why this
    // test precedes the one for "--". A lone "-" is a name as well; batch uses it for standard
    // input.
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      if (cl.command == Command::Select) {
        if (!cl.data_file.empty()) usage(std::string("select: one DATAFILE only; '") + arg + "' is a second one");
        cl.data_file = arg;
      } else {
        cl.inputs.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    take_option(cl, arg, a, where);
  }
  // From here on the checks concern the arguments together, so they must stay after the loop:
  // --target may follow --target-eps or come before it.
  check_statistics(cl.settings);
  if (cl.settings.target_given && cl.settings.statistics.target_eps)
    usage("--target and --target-eps: give one of them");
  if (cl.settings.statistics.target_sss && (cl.settings.target_given || cl.settings.statistics.target_eps))
    usage(std::string(cl.settings.target_given ? "--target" : "--target-eps") + " and --target-sss: give one of them");
  if (cl.command == Command::Select) {
    if (cl.data_file.empty()) usage("select: DATAFILE is missing");
    // Empty means either that -o is absent or that its value is empty; both are refused. An empty
    // log name is allowed, and the check for blanks below passes over it.
    if (cl.new_file.empty()) usage("select: -o NEWFILE is missing");
    // Outputs under a name of blanks would be files nobody sees.
    for (const auto& [option, name] : {std::pair{"-o", &cl.new_file}, std::pair{"--log", &cl.log}})
      if (!name->empty() && name->find_first_not_of(' ') == std::string::npos)
        usage(std::string("select: ") + option + ": '" + *name + "' is blank; give a file name");
  } else if (!cl.merge_dir.empty()) {
    // Merging reads no files of a list and writes into the folder it was given, so inputs,
    // --out-dir and --shard are refused beside it.
    if (!cl.inputs.empty() || !cl.out_dir.empty() || cl.shards != 0)
      usage("batch --merge: takes only its folder (and --overwrite)");
  } else {
    if (cl.inputs.empty()) usage("batch: no FILE given (- reads them from standard input)");
    if (cl.out_dir.empty()) usage("batch: --out-dir DIR is missing");
  }
}

// The dialogue: every argument but its options is a file name; "--" lets a
// name start with "-".
void parse_dialogue(CommandLine& cl, Arguments& a) {
  bool names_only = false;
  while (!a.done()) {
    const std::string& arg = a.next();
    if (!names_only && arg == "--") {
      names_only = true;
      continue;
    }
    // The size test leaves a lone "-" to be a name, and an empty argument is kept as a name too.
    if (!names_only && arg.size() > 1 && arg[0] == '-') {
      take_option(cl, arg, a, kDialogue);
      continue;
    }
    cl.names.push_back(arg);
  }
  check_statistics(cl.settings);
}

// The least number of letters inserted, removed or replaced to turn a into b: "selct" is 1 away
// from "select". One row is enough: after pass i, row[j] is the distance from the first i letters
// of a to the first j of b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the old row[j] is the diagonal neighbour of the next
      // column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Returns the closest word and gives its distance through the second argument; on a tie the word
// that comes first in kCommands stays.
const char* nearest_command(std::string_view word, std::size_t& distance) {
  const char* best = kCommands[0];
  distance = std::numeric_limits<std::size_t>::max();
  for (const char* c : kCommands)
    if (const std::size_t d = edit_distance(word, c); d < distance) {
      distance = d;
      best = c;
    }
  return best;
}

bool on_disk(const std::string& path) {
  std::error_code ec;
  // The overload with an error code does not throw for a path that cannot be examined; such a path
  // counts as absent.
  return std::filesystem::exists(path, ec);
}

std::string left_column(const OptionSpec& o) {
  std::string left = "  ";
  if (*o.short_name != '\0') left += std::string(o.short_name) + ", ";
  left += o.name;
  if (o.kind == ValueKind::Choice) left += std::string(" ") + o.choices;
  if (*o.value_name != '\0') left += std::string(" ") + o.value_name;
  return left;
}

// The help's option lines: the name and its value in the left column, the
// help beside it from column 29 (below it when the name is longer).
void list_options(std::string& out, unsigned where, std::size_t column) {
  for (const OptionSpec& o : kOptions) {
    // A group lists the rows whose where equals it; the group of kRuns also takes rows that cover
    // more than kRuns, such as those of kEverywhere. A row that fits neither way appears in no
    // list of the help.
    if (o.where != where && !(where == kRuns && (o.where & kRuns) == kRuns)) continue;
    std::string line = left_column(o);
    // One blank must remain between name and help. With a column of 28, "  --ids
    // SITE,TREE,CORE|auto" is 27 characters and just fits; one more would put the name on a line
    // of its own. The test also keeps the resize below from cutting a long name short.
    if (line.size() + 1 > column) {
      out += line + "\n";
      line.clear();
    }
    std::string_view help = o.help;
    for (;;) {
      const std::size_t nl = help.find('\n');
      line.resize(column, ' ');
      out += line;
      out += help.substr(0, nl);
      out += "\n";
      // Later lines of the same help start from an empty left column, which resize fills with
      // blanks.
      line.clear();
      if (nl == std::string_view::npos) break;
      help.remove_prefix(nl + 1);
    }
  }
}

std::string build_help() {
  // The dialogue's options, in lines of at most 79 columns.
  std::string usage_line = "Usage: velmar", out;
  std::vector<std::string> dialogue_options;
  // An item is never split: when it does not fit, the line so far goes to out and the item opens
  // an indented one.
  auto add = [&](const std::string& item) {
    if (usage_line.size() + 1 + item.size() > 79) {
      out += usage_line + "\n";
      usage_line = "             ";
    }
    usage_line += " " + item;
  };
  for (const OptionSpec& o : kOptions) {
    if ((o.where & kDialogue) == 0) continue;
    std::string value = o.kind == ValueKind::Choice ? o.choices : o.value_name;
    add(std::string("[") + o.name + (value.empty() ? "" : " " + value) + "]");
    dialogue_options.push_back(o.name);
  }
  add("[NAME...]");
  out += usage_line + "\n";
  std::string work_there;
  // Joins the names as "A, B and C". The test for the first name comes before the one for the
  // last, so a single option gets no "and".
  for (std::size_t k = 0; k < dialogue_options.size(); ++k)
    work_there += (k == 0 ? "" : k + 1 == dialogue_options.size() ? " and " : ", ") + dialogue_options[k];
  out +=
      "       velmar select DATAFILE -o NEWFILE [options]\n"
      "       velmar batch FILE... --out-dir DIR [options] [--jobs N] [--shard K/N]\n"
      "       velmar batch --merge DIR [--overwrite]\n"
      "\n"
      "Chooses, from a collection of tree-ring series, the subset that keeps the\n"
      "sample depth as level as possible at a target depth, writes it to a new\n"
      "file in the compact layout and records the run in a log file.\n"
      "\n"
      "Without a command the program asks for everything it needs at the\n"
      "terminal; replies can also be piped in, one a line. A NAME is taken only\n"
      "where the program asks \"File name missing or blank\": when the name\n"
      "given for the new file is empty, at its question or after N at the\n"
      "overwrite question.\n";
  // The sentence wrapped at 79 columns.
  std::string sentence = work_there + " work there too.", line;
  for (std::size_t at = 0; at < sentence.size();) {
    const std::size_t space = std::min(sentence.find(' ', at), sentence.size());
    const std::string word = sentence.substr(at, space - at);
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Steps over the space; after the last word this passes the end of the sentence and stops the
    // loop, which leaves the last line to be written below.
    at = space + 1;
  }
  out += line + "\n";
  out +=
      "\n"
      "  select     one run with no question asked\n"
      "  batch      select on each FILE (- reads names from standard input, one a\n"
      "             line); DIR gets STEM.cmp, STEM.LOG and its companions for each,\n"
      "             and summary.csv\n"
      "\n"
      "Options of select and batch:\n";
  list_options(out, kRuns, 28);
  out += "\nOptions of select:\n";
  list_options(out, kSelect, 28);
  out += "\nOptions of batch:\n";
  list_options(out, kBatch, 28);
  out += "\n";
  // These few options have short names, so their help starts nearer the left: "  --version" takes
  // 11 of the 13 columns.
  list_options(out, kAlone, 13);
  out +=
      "\n"
      "Numbers may carry one sign, + or -. Exit status: 0 success, 1 a run that\n"
      "failed, 2 a usage error, 128+N a signal. See velmar(1).\n";
  return out;
}

}  // namespace

// Built before main from the table above. Within one source file such objects are initialized from
// top to bottom, so this must stay below kOptions, and no initializer in another source file may
// rely on it.
const std::string kHelpText = build_help();

std::span<const OptionSpec> option_table() { return kOptions; }

// Returns a finished CommandLine or throws UsageError. The exists argument answers whether a path
// exists and may be empty, in which case the disk is asked.
CommandLine parse_command_line(const std::vector<std::string>& args, const PathExists& exists) {
  CommandLine cl;
  // With nothing but the program's name the defaults of CommandLine stand.
  if (args.size() < 2) return cl;
  const std::string& first = args[1];
  if (const OptionSpec* o = find_option(first); o != nullptr && (o->where & kAlone) != 0) {
    if (args.size() > 2) usage(first + ": takes no other argument");
    o->take(cl, {});
    return cl;
  }
  for (const char* c : kCommands) {
    // A command word wins over a file of the same name; "./select", or "--" before the name, gets
    // such a file into the dialogue.
    if (first != c) continue;
    cl.command = first == "select" ? Command::Select : Command::Batch;
    Arguments a(args);
    // Skips the command word itself, which is where Arguments starts.
    a.next();
    parse_command(cl, a);
    return cl;
  }
  // A first word that is no file and near a command, or whose arguments the
  // dialogue refuses, was meant as a command; one with a point or a slash is
  // a file name.
  const bool a_word = !first.empty() && first[0] != '-' && first.find_first_of("./") == std::string::npos &&
                      !(exists ? exists(first) : on_disk(first));
  // When a_word is false the distance stays 0, so it means nothing by itself and is only ever
  // tested together with a_word.
  std::size_t distance = 0;
  const char* nearest = a_word ? nearest_command(first, distance) : "";
  const auto unknown_command = [&] { usage("unknown command " + first + "; the nearest command is " + nearest); };
  // "selct" is 1 away from "select" and is refused at once. "oak" is 4 away from "batch", the
  // nearer of the two, and goes on to the dialogue as a name.
  if (a_word && distance <= 2) unknown_command();
  Arguments a(args);
  try {
    parse_dialogue(cl, a);
  } catch (const UsageError&) {
    // For "oak --foo" the complaint about the option gives way to the one about the word; when the
    // first argument cannot be a mistyped command, the dialogue's own message goes out unchanged.
    if (a_word) unknown_command();
    throw;
  }
  return cl;
}

}  // namespace velmar::commands
