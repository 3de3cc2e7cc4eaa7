// The Heidelberg layout: HEADER: blocks of Key=Value lines, each followed
// by a DATA: block of values, one series per pair.
#pragma once
#include <string_view>

#include "datafiles/whole_file_reader.hpp"

namespace velmar::datafiles {

WholeFile parse_heidelberg(console::LineSource& file);

// A line that opens a header block (any case, blanks around it ignored).
bool is_heidelberg_header(std::string_view line);

}  // namespace velmar::datafiles
