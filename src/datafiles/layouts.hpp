// The layouts the program knows, in one table: their codes, their names on
// the command line, the dialogue's words for them, how their first lines are
// recognised and which reader serves them. A layout is added here.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "datafiles/whole_file_reader.hpp"
#include "files/lines.hpp"

namespace velmar::datafiles {

struct Layout {
  char code;
  std::string_view name;         // for --layout
  std::string_view description;  // "Format is ..., correct?"
  // From the file's first lines; null for the layouts FMTID tells by columns.
  bool (*recognised)(console::LineSource& file) = nullptr;
  // The reader of a layout read whole; null for the readers SERPAS calls
  // itself (compact, decade lines, XML).
  WholeFileParser parser = nullptr;
  // Whether this build reads the layout; null: always.
  bool (*built_in)() = nullptr;
};

std::span<const Layout> layouts();
const Layout* layout_of(char code);
const Layout* layout_named(std::string_view name);
// "compact, measurement, index, ...": every layout read.
std::string names_of_layouts_read();
bool is_read(char code);
// The line that refuses a layout this build does not read, for a file.
std::string refusal_of(const Layout& layout, const std::string& path);

// A layout recognised by its first lines beyond what the column rules of
// FMTID tell (code::Unknown when none); leaves the file rewound.
char recognise_by_lines(console::LineSource& file);

// Decade lines of the measurement layout whose identifiers run into the
// year (8 characters, then the year at once), which the column rules miss.
bool decade_lines(console::LineSource& file);

// Whether the file's lines follow the layout asked for: at most half of the
// lines that carry anything are unreadable in it, and the lines are not
// those of another layout. Leaves the file rewound.
bool follows_layout(console::LineSource& file, char code);

}  // namespace velmar::datafiles
