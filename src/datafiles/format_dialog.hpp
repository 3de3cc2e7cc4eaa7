// Settling a data file's layout with the user.
#pragma once
#include "files/lines.hpp"
#include "terminal/console.hpp"

namespace velmar::datafiles {

// Proposes C, T, M, I, or blank from the first lines; leaves the file rewound.
char FMTID(console::Console& con, console::LineSource& file);
// Shows up to n lines under a title and a column ruler; returns how many.
int SHOWLN(console::Console& con, console::LineSource& file, int n);
// Stores the unit's format code as the user settles it.
void FMTDLG(console::Console& con, int unit);

}  // namespace velmar::datafiles
