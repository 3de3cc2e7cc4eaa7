// Answers given before the run (on the command line) to the dialogue's file
// questions. A console that holds them asks nothing at the keyboard: each
// question takes its answer from here, and a question left without one
// ends the run as a failure rather than waiting for a reply.
#pragma once
#include <string>

#include "format/format_codes.hpp"

namespace velmar::console {

struct FileAnswers {
  std::string data_name;    // the existing data file
  std::string report_name;  // the crossdating report; empty: none
  std::string new_name;     // the new file
  // The data file's layout; Unknown takes the one its first lines propose.
  char layout = code::Unknown;
  // An existing new file is replaced only when this says so; otherwise it
  // is a failure, never a question.
  bool overwrite = false;
};

}  // namespace velmar::console
