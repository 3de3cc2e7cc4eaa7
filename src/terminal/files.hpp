// The file-name dialogue and the unit actions.
#pragma once
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace velmar::console {

// action: ">R" rewind, ">C" close, ">D" close and delete, "*S" scratch,
// "?O" existing data file (then the format dialogue), "?N" existing input
// file, "?L" new output file; after "?x" comes the role text.
void OPENFL(Console& con, int unit, std::string& name, int record_length, std::string_view action);

// The unit actions the program takes itself. A unit with no file is left as it is.
void rewind_unit(Console& con, int unit);
void close_unit(Console& con, int unit);

// True when the name leads to a file the run has open (an input, the log,
// the new file or the file its name holds), however it is spelled.
bool is_file_of_run(const Console& con, const std::string& path);

}  // namespace velmar::console
