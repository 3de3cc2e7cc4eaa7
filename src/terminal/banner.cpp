/*
 * Sets up the start of a run and draws its fixed screens. INITPG reads the clock once, turns it
 * into a day number, date and time, and packs these into the identification line kept in the
 * console; the weekday found on the way picks the pair of characters for rules. The title box and
 * the information screen go out through SCRNLN, so they use the colours and rule that INITPG has
 * set and need it to run first.
 */
#include "terminal/banner.hpp"

#include <algorithm>

#include "format/layout.hpp"
#include "format/text.hpp"
#include "terminal/colours.hpp"
#include "version.hpp"

namespace velmar::console {

namespace {

// Three letters to a name, so name k, counted from 0, starts at 3 * k.
constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::string_view kWeekdays = "SunMonTueWedThuFriSat";
constexpr int kWorkLine = 72;

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Every year divisible by 4 is a leap year here, 1900 included.
bool leap(int year) { return year % 4 == 0; }

// Days from 31 Dec 1899 to the date, on the same calendar.
long long serial(int year, int month, int day) {
  long long days = 0;
  for (int y = 1900; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int y = year; y < 1900; ++y) days -= leap(y) ? 366 : 365;
  // February's extra day counts only once the month is past it; the bound of 12 keeps the index
  // inside kMonthDays.
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1] + (m == 2 && leap(year) ? 1 : 0);
  return days + day;
}

std::tm clock_now(Console& con) {
  if (con.now) return con.now();
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string one_line(std::string_view layout, std::vector<Item> list) {
  Records r = format(layout, list);
  return r.lines.empty() ? std::string() : r.lines.front();
}

}  // namespace

// The base date is a Sunday, which INITPG relies on for the weekday. 31 Dec 1934 gives 1, and
// earlier dates are negative.
int DAYNUM(const std::tm& now) {
  return static_cast<int>(serial(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday) - serial(1934, 12, 30));
}

std::string DATSTR(const std::tm& now) {
  // An out-of-range month is clamped so that substr stays inside the names.
  const int month = std::clamp(now.tm_mon, 0, 11);
  return fixed(one_line("I2.2, 1X, A, I5.4", items(now.tm_mday, kMonths.substr(3 * month, 3), now.tm_year + 1900)), 11);
}

std::string TIMSTR(const std::tm& now) {
  return fixed(one_line("I2.2, 2(':', I2.2)", items(now.tm_hour, now.tm_min, now.tm_sec)), 8);
}

void INITPG(Console& con, std::string_view program_tag) {
  for (auto& [number, unit] : con.units) unit.format_code = code::NoLayout;

  // One reading serves day, date and time, so they agree even at midnight.
  const std::tm now = clock_now(con);
  const int day = DAYNUM(now);
  const std::string date = DATSTR(now);
  const std::string time = TIMSTR(now);
  // The second modulo handles days before the base date: day -1 gives 6, then 7, a Saturday.
  const int weekday = ((day % 7) + 7) % 7 + 1;  // 1 Sunday .. 7 Saturday

  BLANKS(con.program_id);
  const std::string line = one_line(
      "'ZZ   ', A, A, T19, I6, A, 2X, A, 1X, A, '[', A, A, A, '-', A, A, ']'",
      items(fixed(program_tag, 7), kEdition, day, time.substr(0, 5), kWeekdays.substr(3 * (weekday - 1), 3), date,
            date.substr(0, 2), date.substr(3, 3), date.substr(9, 2), time.substr(0, 2), time.substr(3, 2)));
  con.program_id = fixed(line, con.program_id.size());

  switch (weekday) {
    case 1: con.colours.rule = {char(240), char(240)}; break;
    case 7: con.colours.rule = {char(205), char(205)}; break;
    default: con.colours.rule = {char(174), char(175)}; break;
  }

  // Loads the colour file, or turns colours off and writes one when none is usable; the rule set
  // above is left alone.
  COLORS(con, 'I');
}

void BOXTTL(Console& con, std::string_view title) {
  const int n = std::min(LASTNB(title), kWorkLine);
  const int blanks = static_cast<int>(std::count(title.begin(), title.begin() + n, ' '));
  // A letter takes two columns and a blank three; the 9 covers sides and padding. "AB C" gives 2 *
  // 4 + 1 + 9 = 18.
  const int width = 2 * n + blanks + 9;

  std::string top(width, char(205)), middle = std::string(1, char(186)) + "    ", bottom(width, char(205));
  top.front() = char(201);
  top.back() = char(187);
  bottom.front() = char(200);
  bottom.back() = char(188);
  for (int i = 0; i < n; ++i) {
    if (title[i] == ' ')
      middle += "   ";
    else
      middle += std::string{title[i], ' '};
  }
  middle.resize(width - 1, ' ');
  middle += char(186);

  // Equal lengths with no blank at either end make SCRNLN indent all three alike.
  SCRNLN(con, top, "__");
  SCRNLN(con, middle, "__");
  SCRNLN(con, bottom, "__");
}

void GENINF(Console& con) {
  static constexpr const char* kText[] = {
      "",
      " GENERAL INFORMATION ABOUT THE TARVESSA",
      "",
      " A prompt on the screen ending with  =>  requests a response from you.",
      " Your response may be in either upper or lower case letters.",
      " The symbol <CR> means the ENTER or RETURN key.",
      " Default responses are displayed within angle brackets < > and are obtained",
      "   by simply pressing the ENTER key without typing anything, for example:",
      "   <Y>/N =>  indicates that pressing the ENTER key is a reply of YES.",
      " Responding to any prompt with a slash (/) exits the program.",
      " Responding with a reverse apostrophe (`) allows you in the PC version to",
      "   give a DOS command within the program; for example, DIR for a Directory.",
      " Responding with a tilde (~) allows you to change screen colors.",
      "",
  };
  SCRNLN(con, " ", "BZ");
  // Written directly, since SCRNLN would centre each line and drop the empty ones.
  for (const char* record : kText) write(con.screen, "A", std::string(record));
  SCRNLN(con, " ", "Z|");
}

}  // namespace velmar::console
