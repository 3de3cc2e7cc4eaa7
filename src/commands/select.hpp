// The runs of one data file: the dialogue at the keyboard, and select with
// every answer given on the command line. Both go through the same run.
#pragma once
#include <ostream>

#include "commands/command_line.hpp"
#include "commands/run_record.hpp"

namespace velmar::commands {

// The exit status of each.
int run_dialogue(const CommandLine& cl, const RecordContext& context, std::ostream& screen);
// `out` gets the run record of a selection when --json asks for it.
int run_select(const CommandLine& cl, const RecordContext& context, std::ostream& screen, std::ostream& errors,
               std::ostream& out);

}  // namespace velmar::commands
