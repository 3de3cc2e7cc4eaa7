/*
 * Holds the table of known layouts and answers questions about it: finding an entry, whether this
 * build reads it, and which layout a file's lines show. Recognisers run in table order and the
 * first match wins, so each must rewind the file for the next. Layouts without a recogniser are
 * judged by decade_lines and follows_layout, which sample lines and weigh those that fit against
 * those that do not.
 */
#include "datafiles/layouts.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "datafiles/column_reader.hpp"
#include "datafiles/heidelberg_reader.hpp"
#include "datafiles/xml_reader.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

namespace {

// The first line that holds anything, within the first `within` lines.
bool first_line(console::LineSource& file, std::string& line, int within = 20) {
  // Reading goes on from the current position, so table_after gets the row below the header; blank
  // lines use up the allowance too.
  for (int i = 0; i < within && file.read_line(line); ++i)
    if (!without_blanks(line).empty()) return true;
  return false;
}

bool xml_lines(console::LineSource& file) {
  std::string first_lines, line;
  for (int i = 0; i < 8 && file.read_line(line); ++i) first_lines += line + '\n';
  file.rewind();
  return looks_like_xml(first_lines);
}

bool heidelberg_lines(console::LineSource& file) {
  std::string line;
  const bool found = first_line(file, line) && is_heidelberg_header(line);
  file.rewind();
  return found;
}

std::string_view unquoted(std::string_view cell) {
  // A lone quote mark is both front and back; the size test keeps it from being cut to a
  // wrapped-around length.
  return cell.size() >= 2 && cell.front() == '"' && cell.back() == '"' ? cell.substr(1, cell.size() - 2) : cell;
}

bool first_cell_is_year(std::string_view row, char delimiter) {
  std::string_view cell = unquoted(without_blanks(row.substr(0, row.find(delimiter))));
  // from_chars takes no plus sign, so a leading sign is dropped before the digits are read.
  if (!cell.empty() && (cell.front() == '+' || cell.front() == '-')) cell.remove_prefix(1);
  if (cell.empty()) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  // The number must fill the cell: "1850" is a year, "1850.5" and "1850a" are not.
  return ec == std::errc() && end == cell.data() + cell.size();
}

// A header row of names with a year column, then a row that starts with a year.
bool table_after(console::LineSource& file, bool archive) {
  std::string header, row;
  bool found = false;
  // The archive's header runs to a few hundred # lines.
  for (int i = 0; i < 5000 && file.read_line(header); ++i) {
    const std::string_view h = without_blanks(header);
    // Blank and # lines are passed over; the first other line is taken as the header and settles
    // the answer, whichever way it goes.
    if (h.empty() || h.front() == '#') continue;
    const char d = table_delimiter(h);
    if (d == 0) break;
    const std::string_view name = without_blanks(h.substr(0, h.find(d)));
    // The archive's year column must be called exactly age_CE, while a plain table may quote its
    // name or, further down, leave the column unnamed.
    const bool year_name = archive ? name == "age_CE" : is_year_name(unquoted(name));
    // A header alone is an empty table, still a table.
    const bool more = first_line(file, row);
    if (year_name)
      found = !more || first_cell_is_year(row, d);
    else if (!archive && more)
      found = years_without_a_name(static_cast<std::size_t>(std::count(h.begin(), h.end(), d)) + 1, row, d);
    break;
  }
  file.rewind();
  return found;
}

bool template_lines(console::LineSource& file) {
  std::string line;
  // The # has to open the very first line, blanks before it aside; table_after then starts again
  // from the top.
  const bool hash = file.read_line(line) && without_blanks(line).starts_with('#');
  file.rewind();
  return hash && table_after(file, true);
}

bool column_lines(console::LineSource& file) { return table_after(file, false); }

// Template stands before Columns because column_lines also skips # lines and is the broader test.
// Entries that end after the description have no recogniser or parser, and XML has no parser
// because SERPAS calls its reader directly.
constexpr Layout kLayouts[] = {
    {code::Compact, "compact", "Compact or Precision"},
    {code::Measurement, "measurement", "Measurements"},
    {code::Index, "index", "Indices or chronology"},
    {code::Xml, "xml", "XML interchange", xml_lines, nullptr, xml_layout_built_in},
    {code::Heidelberg, "heidelberg", "Heidelberg", heidelberg_lines, parse_heidelberg},
    {code::Template, "template", "Archive template (column table)", template_lines, parse_template},
    {code::Columns, "csv", "Column table (CSV or tab-separated)", column_lines, parse_column_table},
};

// The columns after the identifier hold a year (a minus in the last
// identifier column belongs to the year).
bool decade_line(std::string_view line, char code) {
  // The year takes the four columns after the identifier: 7-10 for an index line, 9-12 otherwise.
  // In "ABCDEF -1200" column 8 is a minus, so columns 8-12 are read and give -1200.
  const int id_width = code == code::Index ? 6 : 8;
  const bool minus = console::col(line, id_width) == '-';
  const int year_from = minus ? id_width : id_width + 1;
  const auto year = console::read_int(console::field(line, year_from, id_width + 4));
  // A blank field is no year, whatever read_int makes of it.
  return year.has_value() && console::trimmed(console::field(line, year_from, id_width + 4)).size() > 0;
}

bool binary(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    // Tabs, the old end-of-file mark and bytes above 127 pass, so accented letters do not make a
    // line binary.
    if ((u < 32 && c != '\t' && c != '\x1a') || u == 127) return true;
  }
  return false;
}

// A line fits when it is blank, carries a header mark at either end, or holds nothing but numbers
// and their separators.
bool compact_line(std::string_view line) {
  const std::string t = console::trimmed(line);
  if (t.empty()) return true;
  if (t.back() == '~' || t.back() == '@' || t.front() == '|') return true;
  return t.find_first_not_of("0123456789 +-.,\t") == std::string::npos;
}

}  // namespace

std::span<const Layout> layouts() { return kLayouts; }

const Layout* layout_of(char code) {
  for (const Layout& l : kLayouts)
    if (l.code == code) return &l;
  return nullptr;
}

const Layout* layout_named(std::string_view name) {
  for (const Layout& l : kLayouts)
    if (l.name == name) return &l;
  return nullptr;
}

bool is_read(char code) {
  const Layout* l = layout_of(code);
  // An entry without a built_in function counts as read; only XML has one and so depends on the
  // build.
  return l != nullptr && (l->built_in == nullptr || l->built_in());
}

std::string refusal_of(const Layout& layout, const std::string& path) {
  if (layout.code == code::Xml) return xml_not_built_in();
  return " >> " + path + ": the " + std::string(layout.name) + " layout is not read by this build";
}

std::string names_of_layouts_read() {
  std::string out;
  for (const Layout& l : kLayouts) {
    if (!is_read(l.code)) continue;
    if (!out.empty()) out += ", ";
    out += l.name;
  }
  return out;
}

// Unknown says nothing against the compact, measurement and index layouts, which have no
// recogniser.
char recognise_by_lines(console::LineSource& file) {
  file.rewind();
  for (const Layout& l : kLayouts)
    if (l.recognised && l.recognised(file)) return l.code;
  return code::Unknown;
}

bool decade_lines(console::LineSource& file) {
  file.rewind();
  std::string line;
  int data = 0, other = 0;
  for (int i = 0; i < 12 && file.read_line(line); ++i) {
    if (console::LASTNB(line) <= 8) continue;
    bool numbers = console::col(line, 13) == ' ' && decade_line(line, code::Measurement);
    // Every six-column field from 13 on, 13-18, 19-24 and so forth, must read as a number up to
    // the last significant column.
    for (int c = 13; numbers && c <= console::LASTNB(line); c += 6)
      numbers = console::read_real(console::field(line, c, c + 5), 2).has_value();
    ++(numbers ? data : other);
  }
  file.rewind();
  // Two fitting lines among two others are enough; a single fitting line is not, even alone.
  return data >= 2 && data >= other;
}

bool follows_layout(console::LineSource& file, char code) {
  const char seen = recognise_by_lines(file);
  // A layout recognised by its lines settles the question at once, for or against the code asked
  // about.
  if (seen != code::Unknown) return seen == code;
  if (layout_of(code) && layout_of(code)->parser) return true;  // its reader says what does not fit
  file.rewind();
  std::string line;
  int lines = 0, unreadable = 0;
  for (int i = 0; i < 200 && file.read_line(line); ++i) {
    // Lines with nothing past the identifier, or blank ones for compact, count neither way.
    if (console::LASTNB(line) <= (code == code::Compact ? 0 : 8)) continue;
    ++lines;
    bool readable = !binary(line);
    if (readable && code == code::Compact) readable = compact_line(line);
    if (readable && (code == code::Measurement || code == code::Index))
      readable = decade_line(line, code) || console::col(line, console::LASTNB(line)) == '~' || line[0] == '|';
    if (!readable) ++unreadable;
  }
  file.rewind();
  // Half the counted lines may fail, which leaves room for titles: 5 of 10 pass, 6 do not. With no
  // line counted the answer is true.
  return unreadable * 2 <= lines;
}

}  // namespace velmar::datafiles
