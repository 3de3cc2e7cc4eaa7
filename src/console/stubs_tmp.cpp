// Temporary: replaced by the colour, banner, file-dialogue and pause code.
#include "console/banner.hpp"
#include "console/colours.hpp"
#include "console/files.hpp"
#include "console/reply.hpp"

namespace velmar::console {
void SCRNLN(Console&, std::string_view, std::string_view) {}
void COLORS(Console&, char) {}
void INITPG(Console&, std::string_view) {}
void BOXTTL(Console&, std::string_view) {}
void GENINF(Console&) {}
int DAYNUM(const std::tm&) { return 0; }
std::string DATSTR(const std::tm&) { return std::string(11, ' '); }
std::string TIMSTR(const std::tm&) { return std::string(8, ' '); }
}  // namespace velmar::console
