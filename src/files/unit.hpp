// A file unit of the run: the file connected to it and the layout code it
// keeps.
#pragma once
#include <memory>

#include "files/lines.hpp"
#include "files/new_file.hpp"
#include "format/format_codes.hpp"

namespace velmar::console {

struct Unit {
  std::unique_ptr<LineFile> file;     // null while not connected
  char format_code = code::NoLayout;  // survives closing and reopening
  // A new output file: `file` is its temporary, which takes the name when
  // the unit is closed; deleted, or never closed, it leaves nothing.
  std::unique_ptr<NewFile> pending;
};

// Closes the unit and deletes its file: a new file leaves nothing, another
// file is removed from the disk. A unit with no file is left as it is.
void discard(Unit& u);

}  // namespace velmar::console
