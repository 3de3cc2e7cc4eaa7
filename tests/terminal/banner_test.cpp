/*
 * Checks what a program shows at its start: date and time texts, the identification line, the
 * boxed title and the general information, and the mapping of code page 437 bytes to UTF-8 beneath
 * them. A fixed clock in con.now makes INITPG repeatable; from it come the identification line and
 * the rule characters, and INITPG loads the colours as well. BOXTTL and GENINF are judged by the
 * captured screen, which holds UTF-8 although the rule characters are set as single bytes.
 */
#include "terminal/banner.hpp"

#include <gtest/gtest.h>

#include "console_fixture.hpp"
#include "format/text.hpp"

using namespace velmar::console;
using velmar::console::testing::ConsoleTest;

namespace {

// Takes the year and month as people write them; std::tm counts years from 1900 and months from 0.
// tm_wday stays 0, which means Sunday, so the weekdays expected below must be worked out from the
// date.
std::tm at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The cases cross a year end and a 29 February. The last one adds 36525 days for a century, 100
// times 365 plus 25, so a leap day is counted every fourth year, 2100 included.
TEST(Daynum, CountsFromThirtiethDecember1934) {
  struct Case {
    std::tm date;
    int day;
  };
  for (const Case& c :
       {Case{at(1934, 12, 30), 0}, Case{at(1934, 12, 31), 1}, Case{at(1935, 1, 1), 2}, Case{at(2000, 2, 29), 23802},
        Case{at(2000, 3, 1), 23803}, Case{at(2001, 4, 12), 24210}, Case{at(2100, 3, 1), 23803 + 36525}})
    EXPECT_EQ(DAYNUM(c.date), c.day) << c.date.tm_year + 1900 << "-" << c.date.tm_mon + 1 << "-" << c.date.tm_mday;
}

TEST(DateAndTime, FixedTexts) {
  EXPECT_EQ(DATSTR(at(2001, 4, 12)), "12 Apr 2001");
  EXPECT_EQ(DATSTR(at(1999, 12, 5)), "05 Dec 1999");
  EXPECT_EQ(TIMSTR(at(2001, 4, 12, 9, 5, 30)), "09:05:30");
  EXPECT_EQ(TIMSTR(at(2001, 4, 12, 23, 59, 0)), "23:59:00");
}

class Initpg : public ConsoleTest {};

TEST_F(Initpg, ProgramIdentificationLine) {
  Console& con = console("");
  con.now = [] { return at(2001, 4, 12, 9, 5, 30); };
  // Set to something other than | so that the reset checked at the end can be seen.
  con.unit(1).format_code = 'C';
  INITPG(con, "VEL6.00 ");
  ASSERT_EQ(con.program_id.size(), 254u);
  // The day number ends in column 24 and is DAYNUM of the same date, 24210 as in the test above.
  // The blank eighth character of the argument comes out as P.
  EXPECT_EQ(cols(con.program_id, 1, 24), "ZZ   VEL6.00P      24210");
  EXPECT_EQ(cols(con.program_id, 25, 46), "09:05  Thu 12 Apr 2001");
  EXPECT_EQ(cols(con.program_id, 47, 60), "[12Apr01-0905]");
  EXPECT_EQ(cols(con.program_id, 61, 254), std::string(194, ' '));
  EXPECT_EQ(con.unit(1).format_code, '|');
  // The colours were loaded: without a colour file they are off and one is made.
  EXPECT_FALSE(ColourRecord::on(con.colours.text));
  EXPECT_TRUE(std::filesystem::exists(home_ / "ORV.INI"));
}

// Were the weekday read from tm_wday, each of the four dates would get Sunday's pair, since at()
// leaves that field 0.
TEST_F(Initpg, RuleCharactersByWeekday) {
  struct Case {
    int day;  // of April 2001: 15 Sunday, 16 Monday, 13 Friday, 14 Saturday
    std::string rule;
  };
  for (const Case& c : {Case{15, {char(240), char(240)}}, Case{16, {char(174), char(175)}},
                        Case{13, {char(174), char(175)}}, Case{14, {char(205), char(205)}}}) {
    Console& con = console("");
    con.now = [&] { return at(2001, 4, c.day, 12); };
    INITPG(con, "VEL6.00 ");
    EXPECT_EQ(con.colours.rule, c.rule) << c.day;
  }
}

class Boxttl : public ConsoleTest {};

// inner counts characters, not bytes: each fill used here takes three bytes in UTF-8. The whole
// box is inner + 2 columns wide.
std::string utf8_box(const std::string& left, const std::string& fill, const std::string& right, int inner) {
  std::string s = left;
  for (int k = 0; k < inner; ++k) s += fill;
  return s + right;
}

// The spread title takes 28 columns (13 + 4 + 11) and has 4 blanks on each side, so 36 inside and
// 38 with the walls. Centred in 80 columns that gives an indent of (80 - 38) / 2 = 21. A single
// character gives (80 - 11) / 2 = 34, rounded down.
TEST_F(Boxttl, ProgramTitle) {
  Console& con = console("");
  BOXTTL(con, "PROGRAM VELMAR");
  const std::string pad(20, ' ');  // indent 21, first blank is carriage control
  EXPECT_EQ(screen(), pad + utf8_box("\u2554", "\u2550", "\u2557", 36) + "\r\n" + pad + "\u2551" +
                          "    P R O G R A M    V E L M A R    " + "\u2551" + "\r\n" + pad +
                          utf8_box("\u255a", "\u2550", "\u255d", 36));
}

TEST_F(Boxttl, OneCharacterTitle) {
  Console& con = console("");
  BOXTTL(con, "X");
  const std::string pad(33, ' ');  // width 11, indent 34
  EXPECT_EQ(screen(), pad + utf8_box("\u2554", "\u2550", "\u2557", 9) + "\r\n" + pad + "\u2551    X    \u2551\r\n" +
                          pad + utf8_box("\u255a", "\u2550", "\u255d", 9));
}

// With blanks between them, 100 characters need 199 columns. The test asks that the call returns
// and writes something, not what the box looks like.
TEST_F(Boxttl, TooLongTitleStaysInsideItsLines) {
  Console& con = console("");
  BOXTTL(con, std::string(100, 'W'));
  EXPECT_FALSE(screen().empty());
}

class Geninf : public ConsoleTest {};

TEST_F(Geninf, RulesAroundTheText) {
  Console& con = console("");
  // No INITPG has run on this console, so the rule pair is set by hand.
  con.colours.rule = {char(205), char(205)};
  GENINF(con);
  std::string rule;
  for (int k = 0; k < 78; ++k) rule += "\u2550";
  const std::string expected = "\r\n" + rule + "\r\n\r\nGENERAL INFORMATION ABOUT THE TARVESSA\r\n\r\n" +
                               "A prompt on the screen ending with  =>  requests a response from you.\r\n"
                               "Your response may be in either upper or lower case letters.\r\n"
                               "The symbol <CR> means the ENTER or RETURN key.\r\n"
                               "Default responses are displayed within angle brackets < > and are obtained\r\n"
                               "  by simply pressing the ENTER key without typing anything, for example:\r\n"
                               "  <Y>/N =>  indicates that pressing the ENTER key is a reply of YES.\r\n"
                               "Responding to any prompt with a slash (/) exits the program.\r\n"
                               "Responding with a reverse apostrophe (`) allows you in the PC version to\r\n"
                               "  give a DOS command within the program; for example, DIR for a Directory.\r\n"
                               "Responding with a tilde (~) allows you to change screen colors.\r\n\r\n" +
                               rule + "\r\n";
  EXPECT_EQ(screen(), expected);
}

}  // namespace

namespace {

TEST(ScreenMapping, DrawingPairsAreNotReadAsUtf8) {
  // 205 187 is also the UTF-8 form of a Greek letter; after a rule it is a corner.
  EXPECT_EQ(velmar::console::cp437_to_utf8(std::string{char(205), char(187)}), "\u2550\u2557");
  EXPECT_EQ(velmar::console::cp437_to_utf8(std::string{char(205), char(188)}), "\u2550\u255d");
  // Text that is already UTF-8 passes unchanged; e2 95 90 is the double rule itself.
  EXPECT_EQ(velmar::console::cp437_to_utf8("caf\xc3\xa9 \xe2\x95\x90"), "caf\xc3\xa9 \xe2\x95\x90");
}

}  // namespace
