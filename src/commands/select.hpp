// The runs of one data file: the dialogue at the keyboard, and select with
// every answer given on the command line. Both go through the same run.
#pragma once
#include <ostream>

#include "commands/command_line.hpp"
#include "commands/run_record.hpp"

namespace velmar::commands {

// The log's name for a new file when none is given: empty where the
// dialogue's rule holds (names of up to 20 characters with no point in a
// folder's name), else the new file's name up to the first point of its
// last part, then ".LOG", in the new file's folder.
std::string default_log_name(const std::string& new_file);

// The exit status of each.
int run_dialogue(const CommandLine& cl, const RecordContext& context);
int run_select(const CommandLine& cl, const RecordContext& context, std::ostream& screen, std::ostream& errors);

}  // namespace velmar::commands
