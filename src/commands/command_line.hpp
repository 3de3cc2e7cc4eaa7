// The command line: which command, and its settings. Pure logic over the
// arguments, so that every rule is tested without a terminal.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "datafiles/writer.hpp"
#include "format/format_codes.hpp"
#include "selection/run_statistics.hpp"
#include "selection/tables.hpp"

namespace velmar::commands {

enum class Command { Dialogue, Help, Version, Select, Batch };

// The answers a selection takes by name, shared by select and batch.
struct SelectionSettings {
  char layout = console::code::Unknown;  // Unknown: the layout the file proposes
  datafiles::OutputLayout output_layout = datafiles::OutputLayout::Compact;
  selection::Parameters params;  // include and exclude 0: none
  bool overwrite = false;
  bool quiet = false;
  bool json = false;  // select: the run record on standard output
  selection::StatisticsOptions statistics;
  bool target_given = false;  // --target, which --target-eps would contradict
  // The options as given, for batch to hand to each run.
  std::vector<std::string> as_given;
};

struct CommandLine {
  Command command = Command::Dialogue;
  std::vector<std::string> names;  // the dialogue's: answers for blank file names
  // The dialogue's too: --statistics and --target-eps.
  SelectionSettings settings;
  // select
  std::string data_file, new_file, report, log;
  // batch
  std::vector<std::string> inputs;  // "-" reads names from standard input
  std::string out_dir;
  int jobs = 0;               // 0: the number of cores
  int shard = 0, shards = 0;  // --shard K/N; 0: the whole list
  std::string merge_dir;      // --merge DIR
};

// A command line that cannot be run: the message names the option.
struct UsageError {
  std::string message;
};

// Where an option is taken (bits).
enum Where : unsigned {
  kDialogue = 1,
  kSelect = 2,
  kBatch = 4,
  kAlone = 8,  // only as the one argument: --help, --version
  kRuns = kSelect | kBatch,
  kEverywhere = kDialogue | kSelect | kBatch,
};

enum class ValueKind { None, Text, Choice, Whole, Real };

// An option's value, read by its kind.
struct OptionValue {
  std::string text;
  long long whole = 0;
  double real = 0;
};

// One row of the option table: the parser, --help and the refusals are all
// made from these.
struct OptionSpec {
  const char* name;             // "--target"
  const char* short_name = "";  // "-o", or none
  ValueKind kind = ValueKind::None;
  const char* value_name = "";  // in the help: "N"; a Choice shows its choices
  const char* choices = "";     // Choice: "compact|measurement|index"
  double low = 0, high = 0;     // a Whole's or ranged Real's bounds
  bool ranged = false;          // a Real kept to low..high
  bool open = false;            // the bounds themselves refused
  unsigned where = kRuns;
  bool handed_on = false;  // batch hands it to each of its runs
  const char* help = "";   // lines joined by "\n"
  void (*take)(CommandLine&, const OptionValue&) = nullptr;
};

std::span<const OptionSpec> option_table();

// True when a path names something on disk (a first word that does is a
// file name, never a mistyped command).
using PathExists = std::function<bool(const std::string&)>;

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args, const PathExists& exists = {});

// The second line of every usage error.
inline constexpr const char* kUsageHint = "Try 'velmar --help' for more information.";

extern const std::string kHelpText;

}  // namespace velmar::commands
