// The command line: which command, and its settings. Pure logic over the
// arguments, so that every rule is tested without a terminal.
#pragma once
#include <string>
#include <vector>

#include "format/format_codes.hpp"
#include "selection/run_statistics.hpp"
#include "selection/tables.hpp"

namespace velmar::commands {

enum class Command { Dialogue, Help, Version, Select, Batch };

// The answers a selection takes by name, shared by select and batch.
struct SelectionSettings {
  char layout = console::code::Unknown;  // Unknown: the layout the file proposes
  selection::Parameters params;          // include and exclude 0: none
  bool overwrite = false;
  bool quiet = false;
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

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The second line of every usage error.
inline constexpr const char* kUsageHint = "Try 'velmar --help' for more information.";

extern const char* const kHelpText;

}  // namespace velmar::commands
