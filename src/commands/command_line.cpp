#include "commands/command_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace velmar::commands {

const char* const kHelpText =
    "Usage: velmar [--statistics computed] [--target-eps E] [NAME...]\n"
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
    "where the program asks \"File name missing or blank\": after N at the\n"
    "overwrite question, when the name then given for the new file is empty.\n"
    "--statistics and --target-eps work there too.\n"
    "\n"
    "  select     one run with no question asked\n"
    "  batch      select on each FILE (- reads names from standard input, one a\n"
    "             line); DIR gets STEM.cmp, STEM.LOG and its companions for each,\n"
    "             and summary.csv\n"
    "\n"
    "Options of select and batch:\n"
    "  -o, --output NEWFILE      the new file (select)\n"
    "  --report FILE             the crossdating report (select)\n"
    "  --layout compact|measurement|index\n"
    "                            the data file's layout (default: the one its\n"
    "                            first lines show)\n"
    "  --target N                target sample depth, 1 or more (default 20)\n"
    "  --length-weight W         weight of the length ranking (default 1.0)\n"
    "  --correlation-weight W    weight of the correlation ranking (default 1.5)\n"
    "  --sensitivity-weight W    weight of the sensitivity ranking (default 0.5)\n"
    "                            (a weight of 0 leaves its ranking out)\n"
    "  --include-length N        include every series of N years or more\n"
    "  --exclude-length N        never add a series shorter than N years\n"
    "  --overwrite               replace an existing new file\n"
    "  --log NAME                the log's name (select; default: after NEWFILE)\n"
    "  --quiet                   no screen output but errors\n"
    "  --statistics computed     rank by correlation and mean sensitivity computed\n"
    "                            from the series (where no report is given), and\n"
    "                            add r-bar and EPS year by year to depth.csv\n"
    "  --target-eps E            the smallest target whose EPS at the whole span's\n"
    "                            r-bar reaches E (0 < E < 1); not with --target\n"
    "  --out-dir DIR             where batch writes (batch)\n"
    "  --jobs N                  runs at a time (batch; default: the cores; at\n"
    "                            most 256, and as many as the limits on open\n"
    "                            files and processes leave room for)\n"
    "  --shard K/N               run every N-th FILE from the K-th only, into\n"
    "                            DIR/summary.K-of-N.csv with each file's position\n"
    "  --merge DIR               join DIR's summary.K-of-N.csv parts into\n"
    "                            DIR/summary.csv, in the order of the whole list\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 a run that failed, 2 a usage error, 128+N a\n"
    "signal. See velmar(1).\n";

namespace {

[[noreturn]] void usage(const std::string& message) { throw UsageError{message}; }

std::optional<long long> whole_number(std::string_view text) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return v;
}

std::optional<float> real_number(std::string_view text) {
  float v = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!text.empty() && text.front() == '+') ++begin;
  auto [at, ec] = std::from_chars(begin, end, v, std::chars_format::general);
  if (begin == end || ec != std::errc() || at != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::int32_t positive_int(const std::string& option, const std::string& text) {
  const std::optional<long long> v = whole_number(text);
  if (!v) usage(option + ": '" + text + "' is not a whole number");
  if (*v < 1 || *v > std::numeric_limits<std::int32_t>::max())
    usage(option + ": " + text + " is out of range (1 to 2147483647)");
  return static_cast<std::int32_t>(*v);
}

float weight(const std::string& option, const std::string& text) {
  const std::optional<float> v = real_number(text);
  if (!v) usage(option + ": '" + text + "' is not a number");
  return *v;
}

char layout_code(const std::string& text) {
  if (text == "compact") return console::code::Compact;
  if (text == "measurement") return console::code::Measurement;
  if (text == "index") return console::code::Index;
  usage("--layout: '" + text + "' is not one of compact, measurement, index");
}

// The arguments one at a time; an option's value follows it or its "=".
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return at_ >= args_.size(); }
  const std::string& next() { return args_[at_++]; }
  std::string value(const std::string& option, std::optional<std::string>& inline_value) {
    if (inline_value) return *std::exchange(inline_value, std::nullopt);
    if (done()) usage(option + ": a value is missing");
    return next();
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t at_ = 1;
};

std::optional<double> eps_value(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  if (text.empty() || ec != std::errc() || at != end || !std::isfinite(v) || v <= 0 || v >= 1) return std::nullopt;
  return v;
}

// --statistics and --target-eps, which the dialogue takes as well: true
// when `option` is one and was taken.
bool statistics_option(const std::string& option, Arguments& a, std::optional<std::string>& inline_value,
                       SelectionSettings& s) {
  if (option != "--statistics" && option != "--target-eps") return false;
  const std::string v = a.value(option, inline_value);
  if (option == "--statistics") {
    if (v != "computed") usage("--statistics: '" + v + "' is not computed");
    s.statistics.computed = true;
  } else {
    s.statistics.target_eps = eps_value(v);
    if (!s.statistics.target_eps) usage("--target-eps: '" + v + "' is not a number between 0 and 1 (both left out)");
  }
  s.as_given.push_back(option);
  s.as_given.push_back(v);
  return true;
}

// An option and its value after "=", if any.
std::string split_option(const std::string& arg, std::optional<std::string>& inline_value) {
  if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
    inline_value = arg.substr(eq + 1);
    return arg.substr(0, eq);
  }
  return arg;
}

// A selection option: true when `option` is one and was taken.
bool selection_option(const std::string& option, Arguments& a, std::optional<std::string>& inline_value,
                      SelectionSettings& s) {
  auto record = [&](const std::string& v) {
    s.as_given.push_back(option);
    s.as_given.push_back(v);
  };
  selection::Parameters& p = s.params;
  if (option == "--layout") {
    const std::string v = a.value(option, inline_value);
    s.layout = layout_code(v);
    record(v);
  } else if (option == "--target") {
    const std::string v = a.value(option, inline_value);
    p.target = positive_int(option, v);
    s.target_given = true;
    record(v);
  } else if (option == "--length-weight" || option == "--correlation-weight" || option == "--sensitivity-weight") {
    const std::string v = a.value(option, inline_value);
    float& w = option == "--length-weight"        ? p.length_weight
               : option == "--correlation-weight" ? p.corr_weight
                                                  : p.sens_weight;
    w = weight(option, v);
    record(v);
  } else if (option == "--include-length" || option == "--exclude-length") {
    const std::string v = a.value(option, inline_value);
    (option == "--include-length" ? p.include_length : p.exclude_length) = positive_int(option, v);
    record(v);
  } else if (option == "--overwrite") {
    s.overwrite = true;
    s.as_given.push_back(option);
  } else if (option == "--quiet") {
    s.quiet = true;
  } else {
    return statistics_option(option, a, inline_value, s);
  }
  return true;
}

// K/N: the K-th of N parts, 1 <= K <= N.
void shard_option(CommandLine& cl, const std::string& v) {
  const std::size_t slash = v.find('/');
  const std::optional<long long> k = whole_number(std::string_view(v).substr(0, slash));
  const std::optional<long long> n =
      slash == std::string::npos ? std::nullopt : whole_number(std::string_view(v).substr(slash + 1));
  if (!k || !n || *n < 1 || *n > 1000000 || *k < 1 || *k > *n)
    usage("--shard: '" + v + "' is not K/N with 1 <= K <= N <= 1000000");
  cl.shard = static_cast<int>(*k);
  cl.shards = static_cast<int>(*n);
}

void parse_command(CommandLine& cl, Arguments& a) {
  const char* command = cl.command == Command::Select ? "select" : "batch";
  bool options_end = false;
  while (!a.done()) {
    const std::string arg = a.next();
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
    std::optional<std::string> inline_value;
    const std::string option = split_option(arg, inline_value);
    const bool flag = option == "--overwrite" || option == "--quiet";
    if (selection_option(option, a, inline_value, cl.settings)) {
      if (flag && inline_value) usage(option + ": takes no value");
      continue;
    }
    const bool in_select = cl.command == Command::Select;
    if (in_select && (option == "-o" || option == "--output")) {
      cl.new_file = a.value(option, inline_value);
    } else if (in_select && option == "--report") {
      cl.report = a.value(option, inline_value);
    } else if (in_select && option == "--log") {
      cl.log = a.value(option, inline_value);
    } else if (!in_select && option == "--out-dir") {
      cl.out_dir = a.value(option, inline_value);
    } else if (!in_select && option == "--jobs") {
      const std::string v = a.value(option, inline_value);
      const std::int32_t n = positive_int(option, v);
      cl.jobs = n > 256 ? 256 : n;
    } else if (!in_select && option == "--shard") {
      shard_option(cl, a.value(option, inline_value));
    } else if (!in_select && option == "--merge") {
      cl.merge_dir = a.value(option, inline_value);
    } else if (option == "-o" || option == "--output" || option == "--report" || option == "--log" ||
               option == "--out-dir" || option == "--jobs" || option == "--shard" || option == "--merge") {
      usage(option + ": not an option of " + command);
    } else {
      usage(std::string(command) + ": unknown option " + option);
    }
  }
  if (cl.settings.target_given && cl.settings.statistics.target_eps)
    usage("--target and --target-eps: give one of them");
  if (cl.command == Command::Select) {
    if (cl.data_file.empty()) usage("select: DATAFILE is missing");
    if (cl.new_file.empty()) usage("select: -o NEWFILE is missing");
  } else if (!cl.merge_dir.empty()) {
    if (!cl.inputs.empty() || !cl.out_dir.empty() || cl.shards != 0)
      usage("batch --merge: takes only its folder (and --overwrite)");
  } else {
    if (cl.inputs.empty()) usage("batch: no FILE given (- reads them from standard input)");
    if (cl.out_dir.empty()) usage("batch: --out-dir DIR is missing");
  }
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.size() < 2) return cl;
  const std::string& first = args[1];
  if (first == "--help" || first == "--version") {
    if (args.size() > 2) usage(first + ": takes no other argument");
    cl.command = first == "--help" ? Command::Help : Command::Version;
    return cl;
  }
  if (first == "select" || first == "batch") {
    cl.command = first == "select" ? Command::Select : Command::Batch;
    Arguments a(args);
    a.next();
    parse_command(cl, a);
    return cl;
  }
  // The dialogue: every argument but the statistics options is a file name;
  // "--" lets a name start with "-".
  bool names_only = false;
  Arguments a(args);
  while (!a.done()) {
    const std::string& arg = a.next();
    if (!names_only && arg == "--") {
      names_only = true;
      continue;
    }
    if (!names_only && arg.size() > 1 && arg[0] == '-') {
      std::optional<std::string> inline_value;
      const std::string option = split_option(arg, inline_value);
      if (statistics_option(option, a, inline_value, cl.settings)) continue;
      usage("unknown option " + arg);
    }
    cl.names.push_back(arg);
  }
  return cl;
}

}  // namespace velmar::commands
