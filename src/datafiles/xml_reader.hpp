// The XML interchange layout: measured and derived series with their first
// year, unit and values. The file is parsed whole at the first read after a
// rewind; each read then delivers the series at the file's position, so a
// pass may jump to a series' place as in the other layouts.
#pragma once
#include <string>
#include <string_view>

#include "datafiles/series.hpp"
#include "files/lines.hpp"
#include "terminal/diagnostics.hpp"

namespace velmar::datafiles {

// False when the program was built without the XML library.
bool xml_layout_built_in();

// The line that refuses the layout in a program built without it.
std::string xml_not_built_in();

// The first lines of a file (joined with line ends) are an XML document:
// a declaration, or a first element of the interchange layout.
bool looks_like_xml(std::string_view first_lines);

// The next series; rec.length < 1 when none is left. Series the file cannot
// place (no first year, an unknown unit, a value that is not a number) are
// passed over, each with a screen line when warn is set, as is the cutting
// of long identifiers (once). A file that is not well-formed, or a program
// built without the layout, throws console::Failure.
void read_xml(console::Diagnostics& diag, console::LineFile& file, SeriesRecord& rec, ValueBuffer& values, bool warn);

}  // namespace velmar::datafiles
