// The format codes that name a data file's layout. A unit keeps its code;
// the readers are chosen by it.
#pragma once

namespace velmar::console::code {

inline constexpr char Compact = 'C';
inline constexpr char Measurement = 'M';
inline constexpr char Thousandths = 'L';  // stored as M
inline constexpr char Index = 'I';
inline constexpr char Accurite = 'A';
inline constexpr char Meteorological = 'T';
inline constexpr char Spreadsheet = 'S';
inline constexpr char OneColumn = '1';
inline constexpr char YearValue = '2';
inline constexpr char ValueYear = 'V';
inline constexpr char NotData = '-';
inline constexpr char CloseFile = '\\';
// Layouts read beyond the menu's: proposed from a file's first lines or
// named on the command line, never typed at the menu.
inline constexpr char Columns = 'K';     // CSV or tab-separated table, a year column
inline constexpr char Template = 'P';    // the archive's template file: a column table behind # lines
inline constexpr char Heidelberg = 'H';  // HEADER: and DATA: blocks
inline constexpr char Xml = 'X';         // the XML interchange layout
inline constexpr char NoLayout = '|';
inline constexpr char Unknown = ' ';  // not yet identified

}  // namespace velmar::console::code
