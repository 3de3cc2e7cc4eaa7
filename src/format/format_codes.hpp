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
inline constexpr char Xml = 'X';  // the XML interchange layout
inline constexpr char NoLayout = '|';
inline constexpr char Unknown = ' ';  // not yet identified

}  // namespace velmar::console::code
