/*
 * Recognises XML series files and, when built with pugixml, hands out their series one per call;
 * without it, reading only throws. The first read parses the whole file into notes attached to the
 * file: finished series in order of byte offset. Each read then finds the first series at or after
 * the file's position, copies it out and moves the position to the series after it. That position
 * is the only cursor, and once the notes are dropped, as a rewind does, the next read parses
 * again.
 */
#include "datafiles/xml_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/reading.hpp"
#include "files/stop.hpp"
#include "format/fields.hpp"
#include "format/layout.hpp"
#include "format/text.hpp"
#include "terminal/reply.hpp"

#if VELMAR_XML
#include <pugixml.hpp>
#endif

namespace velmar::datafiles {

namespace {

std::string_view without_blanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which bytes above 127 become where char is signed;
  // hence the detour through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The name without its namespace prefix.
std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

bool looks_like_xml(std::string_view text) {
  // The byte order mark is not one of the trimmed blanks, so it would hide the '<' tested below.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = without_blanks(text);
  if (text.starts_with("<?xml")) return true;
  if (!text.starts_with('<')) return false;
  // In "<project>" the name's end is found at 8, so the 7 characters from index 1 are the name.
  const std::size_t end = text.find_first_of(" \t\r\n/>", 1);
  const std::string name = lower(local_name(text.substr(1, end == std::string_view::npos ? text.size() : end - 1)));
  // "project" is a common element name, so it counts only when the text also mentions tridas
  // somewhere, as in a namespace declaration.
  return name == "tridas" || (name == "project" && lower(text).find("tridas") != std::string::npos);
}

std::string xml_not_built_in() {
  return " >> This program was built without the XML interchange layout; to read it, install pugixml "
         "(libpugixml-dev) and build again with -DVELMAR_XML=ON";
}

#if !VELMAR_XML

bool xml_layout_built_in() { return false; }

void read_xml(console::Diagnostics&, console::LineFile&, SeriesRecord&, ValueBuffer&, bool) {
  throw console::Failure{xml_not_built_in()};
}

#else

bool xml_layout_built_in() { return true; }

namespace {

// Larger files are not parsed whole: 600 series of 4096 rings fit well within.
constexpr std::size_t kMaxXmlBytes = std::size_t{256} << 20;

// Millimetres in one unit of the values; none for a unit not known.
std::optional<double> millimetres_per_unit(std::string_view unit) {
  struct Unit {
    const char* name;
    double mm;
  };
  // Names stand here in lower case because the unit is lowered before the comparison; an entry
  // with a capital would never match.
  static constexpr Unit kUnits[] = {
      {"micrometres", 0.001},
      {"micrometers", 0.001},
      {"1/1000th millimetres", 0.001},
      {"1/100th millimetres", 0.01},
      {"1/100 millimetres", 0.01},
      {"1/50th millimetres", 0.02},
      {"1/20th millimetres", 0.05},
      {"1/10th millimetres", 0.1},
      {"1/10 millimetres", 0.1},
      {"millimetres", 1.0},
      {"millimeters", 1.0},
      {"mm", 1.0},
      {"centimetres", 10.0},
      {"centimeters", 10.0},
      {"metres", 1000.0},
      {"meters", 1000.0},
  };
  const std::string u = lower(without_blanks(unit));
  for (const Unit& k : kUnits)
    if (u == k.name) return k.mm;
  return std::nullopt;
}

// The first direct child element of that local name, else a null node. A null node has no children
// either, so lookups can be nested without a check between them.
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local_name(c.name()) == name) return c;
  return {};
}

std::string text_of(pugi::xml_node node) { return std::string(without_blanks(node.child_value())); }

// The title of a series or of what it was measured on, else its identifier.
std::string name_of(pugi::xml_node node) {
  std::string name = text_of(child(node, "title"));
  return name.empty() ? text_of(child(node, "identifier")) : name;
}

// The nearest enclosing element of that kind gives the name; the result is empty when there is
// none or it has neither title nor identifier.
std::string ancestor_name(pugi::xml_node node, std::string_view kind) {
  for (pugi::xml_node a = node.parent(); a; a = a.parent())
    if (a.type() == pugi::node_element && local_name(a.name()) == kind) return name_of(a);
  return {};
}

std::optional<std::int32_t> whole(std::string_view text) {
  return console::number_text<std::int32_t>(without_blanks(text));
}

std::optional<double> number(std::string_view text) { return console::number_text<double>(without_blanks(text)); }

// Years before year one count back without a year zero (1 BC is year 0, 5 BC
// year -4), so that a series' rings stay one year apart across the change;
// BP counts back from 1950. Years beyond a million are taken as unreadable.
std::optional<std::int32_t> calendar_year(pugi::xml_node first_year) {
  const std::optional<std::int32_t> n = whole(first_year.child_value());
  // The range also keeps the subtractions below within 32 bits: -1000000 with "bp" gives 1001950.
  if (!first_year || !n || *n < -1000000 || *n > 1000000) return std::nullopt;
  const std::string suffix = lower(without_blanks(first_year.attribute("suffix").value()));
  if (suffix.empty() || suffix == "ad") return *n;
  if (suffix == "bc") return 1 - *n;
  // 1000 BP becomes 950, and 1950 BP becomes 0, which is 1 BC in this count.
  if (suffix == "bp") return 1950 - *n;
  return std::nullopt;
}

// The ring widths among a series' groups of values, else its first group.
pugi::xml_node chosen_values(pugi::xml_node series) {
  // Stays null when the series has no group of values; series_of then finds nothing to read and
  // refuses the series.
  pugi::xml_node first;
  for (pugi::xml_node v = series.first_child(); v; v = v.next_sibling()) {
    if (v.type() != pugi::node_element || local_name(v.name()) != "values") continue;
    if (!first) first = v;
    const pugi::xml_node variable = child(v, "variable");
    const std::string kind = lower(without_blanks(variable.attribute("normalTridas").value()));
    if (kind == "ring width") return v;
  }
  return first;
}

// One series ready to deliver: values are already in millimetres, or as written with decimals 0
// when the file gives no unit.
struct XmlSeries {
  long offset = 0;  // where its element begins: its place in the file
  long line = 0;    // lines before that place
  std::string id, tree, core;
  std::int32_t first_year = 0;
  int decimals = 0;
  std::vector<float> values;
};

// Owned by the file through its notes pointer. The series must stay in strictly rising order of
// offset, since read_xml searches them by halving.
struct XmlNotes final : console::LineSource::Notes {
  std::vector<XmlSeries> series;
  long end = 0;  // the file's size, the place after the last series
  long lines = 0;
};

// One series element made a record, or the reason it cannot be placed.
std::optional<XmlSeries> series_of(pugi::xml_node s, std::string& why) {
  XmlSeries out;
  out.id = name_of(s);
  out.tree = ancestor_name(s, "element");
  out.core = ancestor_name(s, "sample");
  const std::optional<std::int32_t> first = calendar_year(child(child(s, "interpretation"), "firstYear"));
  if (!first) {
    why = "has no first year that can be read";
    return std::nullopt;
  }
  out.first_year = *first;
  const pugi::xml_node group = chosen_values(s);
  double mm = 1.0;  // unitless values (indices) stay as written
  if (const pugi::xml_node unit = child(group, "unit")) {
    std::string name = unit.attribute("normalTridas").value();
    // The first non-empty source names the unit: the normalTridas attribute, the element's text,
    // then the normal attribute. A unit element with all three empty is refused as unknown, unlike
    // a series with no unit element.
    if (name.empty()) name = text_of(unit);
    if (name.empty()) name = unit.attribute("normal").value();
    const std::optional<double> known = millimetres_per_unit(name);
    if (!known) {
      why = "is in the unit '" + name + "', which is not known";
      return std::nullopt;
    }
    mm = *known;
    // Micrometres are thousandths; the coarser units are whole hundredths.
    out.decimals = mm < 0.01 ? 3 : 2;
  }
  int k = 0;
  for (pugi::xml_node v = group.first_child(); v; v = v.next_sibling()) {
    if (v.type() != pugi::node_element || local_name(v.name()) != "value") continue;
    // Counts value elements from 1, so the message can say which one failed.
    ++k;
    const std::optional<double> x = number(v.attribute("value").value());
    if (!x) {
      why = "has a value " + std::to_string(k) + " ('" + std::string(v.attribute("value").value()) +
            "') that is not a number";
      return std::nullopt;
    }
    // Converted in double and narrowed last: 123 micrometres become 0.123, 123 hundredths become
    // 1.23.
    out.values.push_back(static_cast<float>(*x * mm));
  }
  if (out.values.empty()) {
    why = "has no values";
    return std::nullopt;
  }
  // The last year must stay an integer year.
  if (static_cast<long long>(out.first_year) + static_cast<long long>(out.values.size()) > 2000000) {
    why = "has no first year that can be read";
    return std::nullopt;
  }
  return out;
}

bool is_series(pugi::xml_node n) {
  if (n.type() != pugi::node_element) return false;
  const std::string_view name = local_name(n.name());
  return name == "measurementSeries" || name == "derivedSeries";
}

std::string shown_name(const console::LineFile& file) {
  return file.is_scratch() ? std::string("the data file") : file.path();
}

// Throws when the file cannot be read or is not well-formed, but a series that cannot be placed is
// only left out. The text is fetched without moving the file's position, which read_xml still
// needs afterwards.
std::unique_ptr<XmlNotes> parse(console::Diagnostics& diag, console::LineFile& file, bool warn) {
  std::string text;
  if (!file.whole_text(text, kMaxXmlBytes))
    throw console::Failure{" >> " + shown_name(file) + " could not be read whole as XML (a read error, or more than " +
                           std::to_string(kMaxXmlBytes >> 20) + " MB)"};
  // The tree lasts only for this call; series_of copies out all that is kept.
  pugi::xml_document doc;
  // load_buffer parses its own copy, so text keeps its line ends for the counting below.
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!parsed)
    throw console::Failure{" >> " + shown_name(file) + " is not well-formed XML: " + parsed.description() +
                           " at byte " + std::to_string(parsed.offset + 1)};

  auto notes = std::make_unique<XmlNotes>();
  notes->end = static_cast<long>(text.size());
  bool cut = false;
  long previous = -1;
  // Line ends before this place are already counted, so each stretch of text is scanned once
  // however many series there are.
  std::size_t counted_to = 0;
  long lines = 0;
  // Every element in document order, without recursion (nesting may be deep).
  for (pugi::xml_node n = doc.first_child(); n;) {
    // A series is not descended into: the walk goes on with what follows it.
    if (is_series(n)) {
      std::string why;
      if (std::optional<XmlSeries> s = series_of(n, why)) {
        // offset_debug gives -1 when the place is unknown; after a series at 500 the next is then
        // put at 501. Two series at one offset would make the search skip or repeat one.
        s->offset = std::max(previous + 1, static_cast<long>(n.offset_debug()));
        previous = s->offset;
        // Keeps the count inside the text should the offset lie beyond its end.
        const std::size_t to = std::min(text.size(), static_cast<std::size_t>(s->offset));
        if (to > counted_to)
          lines += std::count(text.begin() + static_cast<long>(counted_to), text.begin() + static_cast<long>(to), '\n');
        counted_to = std::max(counted_to, to);
        s->line = lines;
        cut = cut || s->id.size() > 8;
        notes->series.push_back(std::move(*s));
      } else if (warn) {
        diag.line(">> XML series " + name_of(n) + " " + why + "; it is not read");
      }
    } else if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    // The climb ends on a null node once it passes the document itself, and that ends the loop.
    if (n) n = n.next_sibling();
  }
  // Adds the line ends after the last series, giving the line number for the end of the file.
  notes->lines = lines + std::count(text.begin() + static_cast<long>(counted_to), text.end(), '\n');
  if (warn && cut) diag.line(">> XML series titles longer than 8 characters are cut to their first 8");
  return notes;
}

}  // namespace

void read_xml(console::Diagnostics& diag, console::LineFile& file, SeriesRecord& rec, ValueBuffer& values, bool warn) {
  rec.length = 0;
  // Null when there are no notes or they are of another type; both lead to a fresh parse. Warnings
  // therefore appear only in the read that parses.
  auto* notes = dynamic_cast<XmlNotes*>(file.notes.get());
  if (!notes) {
    std::unique_ptr<XmlNotes> fresh = parse(diag, file, warn);
    // Taken before the move, which empties fresh but leaves the object where it is.
    notes = fresh.get();
    file.notes = std::move(fresh);
  }
  const long at = file.mark().offset;
  const auto& all = notes->series;
  // With series at 120 and 900, position 0 or 120 finds the first and 121 the second.
  const auto next =
      std::lower_bound(all.begin(), all.end(), at, [](const XmlSeries& s, long offset) { return s.offset < offset; });
  // Also reached when the file holds no usable series. The fields are reset so that nothing of the
  // previous series lingers in the record.
  if (next == all.end()) {
    reading::no_series(rec);
    rec.decimals = 0;
    rec.tree.clear();
    rec.core.clear();
    file.go_to({notes->end, notes->end, notes->lines});
    return;
  }
  rec.id = console::fixed(next->id, 8);
  rec.tree = next->tree;
  rec.core = next->core;
  rec.first_year = next->first_year;
  rec.decimals = next->decimals;
  const int n = static_cast<int>(std::min<std::size_t>(next->values.size(), std::numeric_limits<int>::max()));
  reading::room_for(n, rec, values);
  // Values are stored from index 1, and rec.length, zero until here, ends as their count.
  for (const float v : next->values) values[++rec.length] = v;
  // The position moves on to the following series, so a mark taken between reads leads back to the
  // series due next.
  const auto after = next + 1;
  if (after == all.end())
    file.go_to({notes->end, notes->end, notes->lines});
  else
    file.go_to({after->offset, after->offset, after->line});
}

#endif

}  // namespace velmar::datafiles
