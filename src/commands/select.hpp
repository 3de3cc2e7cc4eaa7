// The runs of one data file: the dialogue at the keyboard, and select with
// every answer given on the command line. Both go through the same run.
#pragma once
#include <ostream>

#include "commands/command_line.hpp"
#include "commands/run_record.hpp"

namespace velmar::commands {

// The exit status of each.
int run_dialogue(const CommandLine& cl, const RecordContext& context);
int run_select(const CommandLine& cl, const RecordContext& context, std::ostream& screen, std::ostream& errors);

}  // namespace velmar::commands
