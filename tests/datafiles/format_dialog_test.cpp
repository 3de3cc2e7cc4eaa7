// Settling a data file's layout: the proposal from its first lines, the
// lines shown with their ruler, the dialogue, and the dispatcher that
// reads by the settled code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/dispatch.hpp"
#include "datafiles/format_dialog.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "support.hpp"

namespace velmar::datafiles {
namespace {

using testing::data_file;
using testing::TestConsole;
using testing::text_file;

// The digit n stands in column 10n and the colons mark the fives between, so 3 is column 30.
const std::string kRuler = "....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:....";

// Every line gets a CR LF, the last one too, and an empty list makes a file of no bytes.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const auto& l : all) text += l + "\r\n";
  return text;
}

// What the screen shows for SHOWLN of these lines (8 asked for).
std::string shown(const std::vector<std::string>& file) {
  // The title gives the number asked for, not the number found: a file of two lines is still shown
  // under "First  8 lines". Each line is cut or filled with blanks to 78 columns.
  std::string s = "\r___First  8 lines___";
  for (std::size_t i = 0; i < file.size() && i < 8; ++i) s += "\r\n" + console::fixed(file[i], 78);
  return s + "\r\n" + kRuler;
}

// After a reply no line is open, so the first record needs no line end.
std::string menu(bool after_reply = false) {
  // The flag matters only for the first line end. After "n" and Enter the menu follows the reply
  // directly, while after the ruler it must first end the open line.
  return std::string(after_reply ? "" : "\r\n") +
         "FORMAT"
         "\r\n <C> Compact or Precision"
         "\r\n  M: Measurements  .01 precision"
         "\r\n  L: Measurements .001 precision"
         "\r\n  I: Indices or chronology"
         "\r\n  A: Accurite measurements"
         "\r\n  T: Meteorological (Year + 12 data values on a line)"
         "\r\n  S: Spreadsheet or delimited columns  (Convert format with Program TOLV)"
         "\r\n  1: One column of values"
         "\r\n  2: Two columns: year, value"
         "\r\n  V: Two columns: value, year"
         "\r\n  -: Not data"
         "\r\n  \\: Close file"
         "\r\n    Enter code for FORMAT of file => ";
}

// Year and twelve values in five columns: the meteorological signature.
const std::string kMeteoLine = "1950" + [] {
  // Each value takes five columns, so with the year the line is 4 + 12 * 5 = 64 columns long.
  std::string s;
  for (int i = 0; i < 12; ++i) s += " 12.3";
  return s;
}();

const std::vector<std::string> kCompactThird = {"Site text", "more text", "       2=N    1950=I A  0(26F3.0)~",
                                                "  1  2"};
// The first line carries 1601 to 1609, the second only 1610, and 999 closes the series. That makes
// ten values, the length the reading test below expects.
const std::vector<std::string> kMeasurement = {"ABC01   1601   101   102   103   104   105   106   107   108   109",
                                               "ABC01   1610   110   999"};
// Neither line fits a known layout, so the dialogue has no proposal to confirm and goes straight
// to the menu.
const std::vector<std::string> kShort = {"short lines only", "1950 12 13 14"};

// ---- FMTID ----

struct Proposal {
  // A case names a file or gives its lines. An empty file name selects the lines, which may
  // themselves be empty.
  const char* name;
  std::string file;  // a file of tests/data, or
  std::vector<std::string> text;
  char code;
};

class Proposals : public ::testing::TestWithParam<Proposal> {};

TEST_P(Proposals, FromTheFirstLines) {
  const Proposal& c = GetParam();
  TestConsole t;
  auto f = c.file.empty() ? text_file(lines(c.text)) : data_file(c.file);
  ASSERT_TRUE(f);
  EXPECT_EQ(FMTID(t.con, *f), c.code);
  EXPECT_EQ(f->line_number(), 0) << "left rewound";
  // FMTID only proposes, and for these files it must do so without a word on the screen.
  EXPECT_EQ(t.out.str(), "");
}

// A blank code means no proposal. cana157.crn gets none while ca533.crn gets I, so the same ending
// does not promise the same answer. ca533_thou.rwl is proposed as M like the other measurements,
// since the proposal does not tell the two precisions apart.
INSTANTIATE_TEST_SUITE_P(
    Fmtid, Proposals,
    ::testing::Values(
        Proposal{"ca533cmp", "ca533.cmp", {}, 'C'}, Proposal{"gprwlcmp", "gprwl.cmp", {}, 'C'},
        Proposal{"ca533rwl", "ca533.rwl", {}, 'M'}, Proposal{"ca533thou", "ca533_thou.rwl", {}, 'M'},
        Proposal{"ca533crn", "ca533.crn", {}, 'I'}, Proposal{"cana157crn", "cana157.crn", {}, ' '},
        Proposal{"TildeOnThirdLine", "", kCompactThird, 'C'},
        Proposal{"OlderHeader", "", {"x", "       2=N    1950=I A  (26I 3)@"}, 'C'},
        Proposal{"FreeFormHeader", "", {"|ABC12345       3    1950"}, 'C'},
        Proposal{"Meteorological", "", {"title", kMeteoLine}, 'T'}, Proposal{"Measurement", "", kMeasurement, 'M'},
        // a letter in columns 9-64 makes a line no candidate
        Proposal{"NotNumeric", "", {"ABC01   1601   101   102   103   104   105   1x6   107   108   109"}, ' '},
        Proposal{"ShortLines", "", kShort, ' '}, Proposal{"Empty", "", {}, ' '},
        // a compact marker after the 8th line is not looked for
        Proposal{"TildeOnNinthLine", "", {"a", "b", "c", "d", "e", "f", "g", "h", "x~"}, ' '}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Fmtid, Fire2FileEndsTheRun) {
  TestConsole t;
  auto f = text_file(lines({"FIRE2 FORMAT file of fire scars"}));
  // The notice must be on the screen before Stop is thrown, as the next line reads it from there.
  EXPECT_THROW(FMTID(t.con, *f), console::Stop);
  EXPECT_NE(t.out.str().find("File is FIRE2 FORMAT"), std::string::npos) << t.out.str();
}

// ---- SHOWLN ----

TEST(Showln, LinesUnderTitleAndRuler) {
  TestConsole t;
  const std::string long_line(90, 'L');
  auto f = text_file(lines({"tab\there", long_line, "caf\xc3\xa9"}));
  // The answer is the number of lines shown. The tab and each byte outside ASCII appear as an
  // underscore, so the é, two bytes in UTF-8, takes two of them. The line of 90 letters is cut at
  // 78.
  EXPECT_EQ(SHOWLN(t.con, *f, 8), 3);
  EXPECT_EQ(t.out.str(), "\r___First  8 lines___\r\n" + console::fixed("tab_here", 78) + "\r\n" + std::string(78, 'L') +
                             "\r\n" + console::fixed("caf__", 78) + "\r\n" + kRuler);
  EXPECT_EQ(f->line_number(), 0);
}

TEST(Showln, AtMostNLines) {
  TestConsole t;
  auto f = text_file(lines({"1", "2", "3", "4"}));
  // The count asked for also goes into the title, set in two columns.
  EXPECT_EQ(SHOWLN(t.con, *f, 2), 2);
  EXPECT_EQ(t.out.str(), "\r___First  2 lines___\r\n" + console::fixed("1", 78) + "\r\n" + console::fixed("2", 78) +
                             "\r\n" + kRuler);
}

// Neither title nor ruler appears, so the caller learns of the empty file only from the 0.
TEST(Showln, EmptyFileShowsNothing) {
  TestConsole t;
  auto f = text_file("");
  EXPECT_EQ(SHOWLN(t.con, *f, 8), 0);
  EXPECT_EQ(t.out.str(), "");
}

// ---- FMTDLG ----

struct Dialogue {
  // The screen is compared whole, so a bell, a line end or a prompt out of place fails the case.
  const char* name;
  std::vector<std::string> file;
  std::string replies;
  char stored;
  std::string screen;
};

class Dialogues : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Dialogues, StoreTheSettledCode) {
  const Dialogue& c = GetParam();
  TestConsole t(c.replies);
  t.con.unit(1).file = text_file(lines(c.file));
  // No case expects X, so a dialogue that stored nothing would be noticed.
  t.con.unit(1).format_code = 'X';
  FMTDLG(t.con, 1);
  EXPECT_EQ(t.con.unit(1).format_code, c.stored);
  EXPECT_EQ(t.out.str(), c.screen);
  EXPECT_EQ(t.con.file(1).line_number(), 0) << "left rewound";
}

const std::string kConfirmC = "\r\nFormat is Compact or Precision, correct?  <Y>/N => ";

// Enter takes the answer shown in angle brackets: Y at the question, C at the menu. Letters are
// taken in either case. The empty file needs no reply, shows nothing and is stored as the bar.
INSTANTIATE_TEST_SUITE_P(
    Fmtdlg, Dialogues,
    ::testing::Values(
        Dialogue{"ConfirmWithEnter", kCompactThird, "\n", 'C', shown(kCompactThird) + kConfirmC},
        Dialogue{"ConfirmWithY", kMeasurement, "y\n", 'M',
                 shown(kMeasurement) + "\r\nFormat is Measurements, correct?  <Y>/N => "},
        // N: the menu at once, without the lines; Enter there means C
        Dialogue{"NoThenMenuEnter", kCompactThird, "n\n\n", 'C', shown(kCompactThird) + kConfirmC + menu(true)},
        Dialogue{"NoThenMenuI", kCompactThird, "N\ni\n", 'I', shown(kCompactThird) + kConfirmC + menu(true)},
        // no proposal: straight to the menu; L is stored as M
        Dialogue{"ThousandthsStoredAsM", kShort, "l\n", 'M', shown(kShort) + menu()},
        Dialogue{"CloseFile", kShort, "\\\n", '\\', shown(kShort) + menu()},
        Dialogue{"NotData", kShort, "-\n", '-', shown(kShort) + menu()},
        // an unknown code: bell, then the lines and the menu again
        Dialogue{"UnknownThenValid", kShort, "x\n2\n", '2',
                 shown(kShort) + menu() + ">> Unknown!  Select format\a" + shown(kShort) + menu()},
        Dialogue{"EmptyFile", {}, "", '|', ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Fmtdlg, SpreadsheetEndsTheRun) {
  TestConsole t("s\n");
  t.con.unit(1).file = text_file(lines(kShort));
  // Choosing the spreadsheet is not stored as a code. It prints the advice to convert the file and
  // ends the run.
  EXPECT_THROW(FMTDLG(t.con, 1), console::Stop);
  EXPECT_NE(t.out.str().find("Reformat column file with Program TOLV"), std::string::npos) << t.out.str();
}

// ---- SERPAS ----

TEST(Serpas, ReadsByTheFormatCode) {
  struct Case {
    char code;
    std::vector<std::string> file;
    std::string id;
    int first;
    int length;
  };
  // Names come back filled to eight columns, and L is read just as M is. In the index file each
  // value takes four columns and its count three. The line starts at 1598, but its cells start at
  // 1590, so the eight years before it are 8 * 7 = 56 blanks. 1000 and 1001 belong to 1598 and
  // 1599, and 9990 ends the series, which leaves a length of 2.
  const std::vector<Case> cases = {
      {'C', kCompactThird, "A       ", 1950, 2},
      {'M', kMeasurement, "ABC01   ", 1601, 10},
      {'L', kMeasurement, "ABC01   ", 1601, 10},
      {'I', {"XYZ   1598" + std::string(56, ' ') + "1000  51001  5", "XYZ   16009990  0"}, "XYZ     ", 1598, 2},
  };
  // The readers need a file and somewhere to speak, not a console.
  for (const Case& c : cases) {
    const auto file = text_file(lines(c.file));
    testing::TestDiagnostics screen, screen_and_log;
    SeriesRecord rec;
    ValueBuffer values;
    EXPECT_TRUE(SERPAS({*file, c.code, screen, screen_and_log}, rec, values)) << c.code;
    EXPECT_EQ(rec.id, c.id) << c.code;
    EXPECT_EQ(rec.first_year, c.first) << c.code;
    EXPECT_EQ(rec.length, c.length) << c.code;
    EXPECT_EQ(screen.out + screen_and_log.out, "") << c.code;
  }
}

// T can be proposed and confirmed in the dialogue, yet SERPAS has no reader for it. It answers
// false and says nothing, so asking again is left to read_unit_series.
TEST(Serpas, ALayoutNoReaderServesReadsNothing) {
  const auto file = text_file(lines(kMeasurement));
  testing::TestDiagnostics screen, screen_and_log;
  SeriesRecord rec;
  // A length left over from an earlier series shows that a failed read sets it to 0.
  rec.length = 5;
  ValueBuffer values;
  EXPECT_FALSE(SERPAS({*file, 'T', screen, screen_and_log}, rec, values));
  EXPECT_EQ(rec.length, 0);
  EXPECT_EQ(screen.out + screen_and_log.out, "");
}

// A file confirmed as meteorological: the first read rings the bell, shows
// the dialogue again and delivers nothing.
TEST(Serpas, UnreadableCodeRingsAndAsksAgain) {
  const std::vector<std::string> file = {"title", kMeteoLine};
  // Two Enters: the first confirms the proposal in FMTDLG, the second answers the same question
  // when read_unit_series asks it again.
  TestConsole t("\n\n");
  t.con.unit(1).file = text_file(lines(file));
  FMTDLG(t.con, 1);
  ASSERT_EQ(t.con.unit(1).format_code, 'T');
  const std::string confirm = "\r\nFormat is Meteorological data, correct?  <Y>/N => ";
  EXPECT_EQ(t.out.str(), shown(file) + confirm);

  // Clears the first dialogue's text so that the comparison below sees only what the read itself
  // shows.
  t.out.str("");
  SeriesRecord rec;
  // Fills the record as if a series had been read before, so that the name, first year and length
  // must all be seen to be cleared.
  rec.id = "PREVIOUS";
  rec.first_year = 1700;
  rec.length = 5;
  ValueBuffer values;
  read_unit_series(t.con, 1, rec, values);
  EXPECT_EQ(rec.length, 0);
  EXPECT_EQ(rec.id, "        ");
  EXPECT_EQ(rec.first_year, 0);
  EXPECT_EQ(t.out.str(), "\a" + shown(file) + confirm);
  // The same code was confirmed again, so the unit is no nearer to being readable than before.
  EXPECT_EQ(t.con.unit(1).format_code, 'T');
}

TEST(Serpas, NewPassReadsWithTheCodeChosenAgain) {
  TestConsole t("\n");
  t.con.unit(1).file = text_file(lines(kMeasurement));
  // A stands for a layout that no reader serves, so the first call goes to the dialogue, where
  // Enter accepts the proposed M. That call still delivers nothing.
  t.con.unit(1).format_code = 'A';
  SeriesRecord rec;
  ValueBuffer values;
  read_unit_series(t.con, 1, rec, values);
  EXPECT_EQ(rec.length, 0);
  EXPECT_EQ(t.con.unit(1).format_code, 'M');
  // The dialogue left the file rewound, so this second call reads the series from its first line.
  read_unit_series(t.con, 1, rec, values);
  EXPECT_EQ(rec.id, "ABC01   ");
  EXPECT_EQ(rec.length, 10);
}

// There are no lines to show and no question to ask, so no reply is supplied and the bell is the
// whole output. The caller can tell this case by the bar left in the format code.
TEST(Serpas, FileWithNoLinesGetsTheBarCode) {
  TestConsole t;
  t.con.unit(1).file = text_file("");
  SeriesRecord rec;
  ValueBuffer values;
  read_unit_series(t.con, 1, rec, values);
  EXPECT_EQ(rec.length, 0);
  EXPECT_EQ(t.con.unit(1).format_code, '|');
  EXPECT_EQ(t.out.str(), "\a");
}

}  // namespace
}  // namespace velmar::datafiles
