// Column tables: a header row of names, a year column and one column per
// series (CSV with commas or semicolons, or tab-separated), and the
// archive's template files, which are such tables behind # lines.
#pragma once
#include <string_view>

#include "datafiles/whole_file_reader.hpp"

namespace velmar::datafiles {

WholeFile parse_column_table(console::LineSource& file);
WholeFile parse_template(console::LineSource& file);

// The cells of one row: the header's delimiter (tab, semicolon, comma) is
// found once and used for every row.
char table_delimiter(std::string_view header);

// A header whose year column the readers know: empty (a table written with
// row names), year, years or age_CE, in any case.
bool is_year_name(std::string_view name);

// A header that leaves the year column unnamed (R's write.table): the first
// row holds one cell more than the header has names, and starts with a year.
bool years_without_a_name(std::size_t names, std::string_view first_row, char delimiter);

}  // namespace velmar::datafiles
