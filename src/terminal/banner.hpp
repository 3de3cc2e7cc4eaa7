// Start-up tables, the program identification line, the title box, the
// date stamp and the general information screen.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace velmar::console {

void INITPG(Console& con, std::string_view program_tag);
void BOXTTL(Console& con, std::string_view title);
void GENINF(Console& con);

int DAYNUM(const std::tm& now);          // days since 30 Dec 1934
std::string DATSTR(const std::tm& now);  // "12 Apr 2001"
std::string TIMSTR(const std::tm& now);  // "09:05:30"

}  // namespace velmar::console
