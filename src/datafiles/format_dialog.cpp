/*
 * Settles the layout code under which a unit's file is read. FMTID proposes a code from the first
 * lines. FMTDLG then checks it against answers given beforehand or, without them, shows the lines
 * and asks until a code is confirmed or chosen. The outcome goes into the unit's format_code. All
 * steps share one file position, so they rewind around their own reading.
 */
#include "datafiles/format_dialog.hpp"

#include <string>
#include <string_view>

#include "datafiles/layouts.hpp"
#include "datafiles/series.hpp"
#include "datafiles/xml_reader.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"
#include "terminal/reply.hpp"

namespace velmar::datafiles {

using console::col;
using console::cols;

namespace {

constexpr const char* kMenu[] = {
    " FORMAT",
    "  <C> Compact or Precision",
    "   M: Measurements  .01 precision",
    "   L: Measurements .001 precision",
    "   I: Indices or chronology",
    "   A: Accurite measurements",
    "   T: Meteorological (Year + 12 data values on a line)",
    "   S: Spreadsheet or delimited columns  (Convert format with Program TOLV)",
    "   1: One column of values",
    "   2: Two columns: year, value",
    "   V: Two columns: value, year",
    "   -: Not data",
    "   \\: Close file",
};

// The codes of the menu, in its order.
constexpr char kMenuCodeList[] = {code::Compact,   code::Measurement,    code::Thousandths, code::Index,
                                  code::Accurite,  code::Meteorological, code::Spreadsheet, code::OneColumn,
                                  code::YearValue, code::ValueYear,      code::NotData,     code::CloseFile};
constexpr std::string_view kMenuCodes(kMenuCodeList, std::size(kMenuCodeList));

// Meteorological has no table entry and is answered here. Any other code must have one, as the
// pointer is used unchecked; the remaining codes FMTID can propose all do, and Unknown must not be
// passed.
std::string_view description(char code) {
  if (code == code::Meteorological) return "Meteorological data";
  return layout_of(code)->description;
}

// Columns 9-64 hold only digits, blanks, points, signs, tabs or commas, and
// the line reaches column 64.
bool numeric_line(std::string_view line) {
  if (console::LASTNB(line) < 64) return false;
  // Columns 1-8 are left out because an identifier there may hold letters.
  for (int c = 9; c <= 64; ++c)
    if (std::string_view("0123456789 .+-\t,").find(col(line, c)) == std::string_view::npos) return false;
  return true;
}

// Judges by the columns that separate fields: 5, 10, ... 65 blank for meteorological, 13, 19, ...
// 73 blank for measurements. An index line is told by 9990 in columns 11-14, 18-21, ... or 74-77.
// The order decides when a line meets more than one test, so one that passes both blank tests
// counts as meteorological.
char layout_by_columns(std::string_view line) {
  auto blank_every = [&](int from, int step, int count) {
    for (int i = 0; i < count; ++i)
      if (col(line, from + step * i) != ' ') return false;
    return true;
  };
  if (blank_every(5, 5, 13)) return code::Meteorological;
  if (blank_every(13, 6, 11)) return code::Measurement;
  for (int i = 0; i < 10; ++i)
    if (cols(line, 11 + 7 * i, 14 + 7 * i) == "9990") return code::Index;
  return code::Unknown;
}

}  // namespace

// Goes from the most distinctive signs to the weakest: XML text, the marks of a compact header,
// the recognisers of the layout table, then column patterns. A later test sees only files the
// earlier ones left unclaimed.
char FMTID(console::Console& con, console::LineSource& file) {
  std::string line;
  file.rewind();
  std::string first_lines;
  for (int i = 0; i < 8 && file.read_line(line); ++i) first_lines += line + '\n';
  file.rewind();
  if (looks_like_xml(first_lines)) return code::Xml;
  for (int i = 0; i < 8 && read_series_line(file, line); ++i) {
    // Looking at the last significant column keeps trailing blanks from hiding the mark.
    const char last = col(line, console::LASTNB(line));
    if (last == '~' || last == '@' || col(line, 1) == '|') {
      file.rewind();
      return code::Compact;
    }
  }
  // Layouts told by their first lines rather than by columns.
  if (const char by_lines = recognise_by_lines(file); by_lines != code::Unknown) return by_lines;
  file.rewind();
  char code = code::Unknown;
  // Title lines fail numeric_line and are passed over; the first line with a known pattern
  // decides.
  for (int i = 0; i < 12 && read_series_line(file, line); ++i) {
    if (numeric_line(line)) code = layout_by_columns(line);
    if (code != code::Unknown) break;
    if (cols(line, 1, 12) == "FIRE2 FORMAT") console::fatal(con, "File is FIRE2 FORMAT");
  }
  // numeric_line wants text as far as column 64, so a file of shorter decade lines gets its chance
  // here.
  if (code == code::Unknown && decade_lines(file)) code = code::Measurement;
  file.rewind();
  return code;
}

// The title waits for the first line to be read, so an empty file shows nothing and gives 0, which
// FMTDLG stores as NoLayout.
int SHOWLN(console::Console& con, console::LineSource& file, int n) {
  file.rewind();
  int shown = 0;
  std::string line;
  for (int i = 1; i <= n; ++i) {
    if (!file.read_line(line)) break;
    if (i == 1) console::write(con.screen, "'+___First', I3, ' lines___'", n);
    std::string text = console::fixed(line, 78);
    // One underscore for each control or non-ASCII byte, tabs included, keeps the text in step
    // with the column ruler.
    for (char& c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) c = '_';
    }
    console::write(con.screen, "1X, A", text);
    shown = i;
  }
  file.rewind();
  if (shown > 0) console::write(con.screen, "' ....:....', 7(I1, '....:....')", 1, 2, 3, 4, 5, 6, 7);
  return shown;
}

namespace {

// The layout given beforehand, or the proposal when none was: only a layout
// a reader serves will do, as nobody is there to be asked again.
char answered_layout(console::Console& con, console::LineFile& file, char proposed) {
  std::string line;
  file.rewind();
  const bool empty = !file.read_line(line);
  file.rewind();
  if (empty) return code::NoLayout;
  const char given = con.answers->layout;
  const std::string read = " (layouts read: " + names_of_layouts_read() + ")";
  // Without a given layout the proposal must have a reader. A meteorological one has no table
  // entry, so it ends in the "not recognised" message.
  if (given == code::Unknown) {
    if (is_read(proposed)) return proposed;
    if (const Layout* l = layout_of(proposed)) throw console::Failure{refusal_of(*l, file.path())};
    throw console::Failure{" >> The layout of " + file.path() + " is not recognised" + read + "; give --layout"};
  }
  const Layout* asked = layout_of(given);
  if (asked == nullptr) throw console::Failure{" >> No reader serves the layout asked for" + read};
  if (!is_read(given)) throw console::Failure{refusal_of(*asked, file.path())};
  // A given layout is held against the lines themselves, and the message names what they look like
  // when the proposal is in the table.
  if (!follows_layout(file, given)) {
    const Layout* seen = layout_of(proposed);
    const std::string is =
        seen && proposed != code::Meteorological ? " (its lines are " + std::string(seen->name) + ")" : "";
    throw console::Failure{" >> " + file.path() + " does not follow the " + std::string(asked->name) + " layout" + is +
                           read};
  }
  return given;
}

}  // namespace

// With answers present nothing is asked, and a layout that will not do is thrown as a Failure.
// Otherwise each round of the loop shows the lines again, and only a confirmed proposal or an
// accepted menu code leaves it with a layout.
void FMTDLG(console::Console& con, int unit) {
  console::LineFile& file = con.file(unit);
  char code = FMTID(con, file);
  if (con.answers) {
    con.unit(unit).format_code = answered_layout(con, file, code);
    return;
  }
  for (;;) {
    if (SHOWLN(con, file, 8) == 0) {
      con.unit(unit).format_code = code::NoLayout;
      return;
    }
    if (code != code::Unknown) {
      std::string reply(1, ' ');
      console::ASKRPL(con, "Format is " + std::string(description(code)) + ", correct?  <Y>/N", reply);
      // Only an N in first place refuses; a blank or any other reply accepts the proposal.
      if (reply[0] != 'N') break;
      // Forgetting the refused proposal sends the rounds after a mistyped menu code straight to
      // the menu.
      code = code::Unknown;
    }
    for (const char* record : kMenu) console::write(con.screen, "A", record);
    std::string reply(1, ' ');
    console::ASKRPL(con, "    Enter code for FORMAT of file", reply);
    const char chosen = reply[0] == ' ' ? code::Compact : reply[0];
    if (kMenuCodes.find(chosen) == std::string_view::npos) {
      console::write(con.screen, "A, A", " >> Unknown!  Select format", console::kBell);
      continue;
    }
    if (chosen == code::Spreadsheet) console::fatal(con, "Reformat column file with Program TOLV");
    // The lines of a layout told by its lines never make series of another.
    if (const char seen = recognise_by_lines(file); seen != code::Unknown && is_read(chosen)) {
      console::write(con.screen, "A, A, A, A", " >> The lines of this file are in the layout ",
                     std::string(layout_of(seen)->name), "; it cannot be read as another", console::kBell);
      // The recognised layout becomes the proposal of the next round. Codes outside the layout
      // table, such as Not data and Close file, are not held back by this check.
      code = seen;
      continue;
    }
    code = chosen;
    break;
  }
  // The end marker of each series tells hundredths from thousandths.
  if (code == code::Thousandths) code = code::Measurement;
  // A code that no reader serves is stored as well; read_unit_series then opens this dialogue
  // again.
  con.unit(unit).format_code = code;
  file.rewind();
}

}  // namespace velmar::datafiles
