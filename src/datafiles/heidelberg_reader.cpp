/*
 * Reads the whole file into blocks first and makes series of them afterwards. parse_heidelberg
 * follows the lines with a state of nothing, header or data, filling the keys and the flat number
 * list of the latest block. series_of then picks one value a year, scales it and works out the
 * first year. A block that cannot be read is skipped with a warning, a file that hardly fits the
 * layout is refused, and a series beyond capacity throws a Stop.
 */
#include "datafiles/heidelberg_reader.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/stop.hpp"
#include "format/fields.hpp"

namespace velmar::datafiles {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the line is lowered, so word must be given in lower case. It is a plain prefix test:
// "DATA:Tree" begins with "data:".
bool starts_with_word(std::string_view line, std::string_view word) {
  return line.size() >= word.size() && lower(line.substr(0, word.size())) == word;
}

std::optional<long long> integer(std::string_view s) { return console::number_text<long long>(without_blanks(s)); }

// Numbers a year takes in each kind of data block: the value first, then
// sample counts and the counts of rising and falling series.
std::optional<int> numbers_per_year(std::string kind) {
  kind = lower(without_blanks(kind));
  if (kind.empty() || kind == "tree" || kind == "single") return 1;
  if (kind == "halfchrono" || kind == "double") return 2;
  if (kind == "chrono" || kind == "quad" || kind == "quadro") return 4;
  return std::nullopt;
}

// Quads stand in fields of 5, every other kind in fields of 6.
int field_width(const std::string& kind) {
  const std::string k = lower(without_blanks(kind));
  return k == "quad" || k == "quadro" ? 5 : 6;
}

// The scale of "1/100 mm", "1/1000 mm", "mm" and the like; none is 1/100 mm.
std::optional<double> unit_scale(std::string_view unit) {
  std::string u = lower(without_blanks(unit));
  // Inner blanks go as well, so "1/100 mm" and "1/100mm" are the same unit.
  u.erase(std::remove(u.begin(), u.end(), ' '), u.end());
  if (u.empty()) return 0.01;
  if (u == "mm") return 1.0;
  // More than four characters means something stands between "1/" and "mm". For "1/100mm" the
  // three characters from position 2 are "100", which gives 0.01. A zero or negative divisor is no
  // unit.
  if (u.size() > 4 && u.starts_with("1/") && u.ends_with("mm")) {
    const auto d = integer(std::string_view(u).substr(2, u.size() - 4));
    if (d && *d > 0) return 1.0 / static_cast<double>(*d);
  }
  return std::nullopt;
}

// The numbers of one data line: text from a ';' on is a flag or comment;
// values stand in fixed fields of `width` when the line is cut that way,
// otherwise they are separated by blanks.
bool data_numbers(std::string_view line, int width, std::vector<long long>& out) {
  const auto semi = line.find(';');
  if (semi != std::string_view::npos) line = line.substr(0, semi);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  // A line that holds only a comment adds no numbers and is no error.
  if (without_blanks(line).empty()) return true;
  const auto w = static_cast<std::size_t>(width);
  // Fixed cutting parts numbers that touch: with width 6, "123456123457" gives 123456 and 123457.
  // A line of one field or less, or of a length that is no multiple of the width, is split at
  // blanks instead.
  if (line.size() > w && line.size() % w == 0) {
    for (std::size_t at = 0; at < line.size(); at += w) {
      const auto v = integer(line.substr(at, w));
      if (!v) return false;
      out.push_back(*v);
    }
    return true;
  }
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    std::size_t end = at;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end == at) break;
    const auto v = integer(line.substr(at, end - at));
    if (!v) return false;
    out.push_back(*v);
    at = end;
  }
  return true;
}

// One header and its data as read, before anything is judged. The numbers of all data lines run on
// in one list, so a year's group may cross a line end. A missing key and an empty one look the
// same through key().
struct Block {
  std::map<std::string, std::string> keys;  // lower-case key: value
  std::string kind;
  std::vector<long long> numbers;
  long header_line = 0;
  bool bad_line = false;
  std::string key(const char* k) const {
    const auto it = keys.find(k);
    return it == keys.end() ? std::string() : it->second;
  }
};

// Dates beyond this are no dates of the field (and would overflow).
constexpr long long kFarthestYear = 1000000;

// Serves Length as well as the dates; a value out of range counts as not given.
std::optional<long long> date(const Block& b, const char* key) {
  const auto v = integer(b.key(key));
  if (v && (*v < -kFarthestYear || *v > kFarthestYear)) return std::nullopt;
  return v;
}

// The series of a block, or why it cannot be read (why is then set).
WholeSeries series_of(const Block& b, std::size_t number, std::string& why) {
  WholeSeries s;
  // The name is settled before any check because the skip warning uses it. The third block without
  // KeyCode or KeyNo becomes SERIES3.
  s.name = b.key("keycode");
  if (s.name.empty()) s.name = b.key("keyno");
  if (s.name.empty()) s.name = "SERIES" + std::to_string(number);
  const auto per_year = numbers_per_year(b.kind);
  const auto scale = unit_scale(b.key("unit"));
  if (b.bad_line)
    why = "holds a data line that is not numbers";
  else if (!per_year)
    why = "has a DATA: kind not read";
  else if (!scale)
    why = "has a Unit not read";
  if (!why.empty()) return s;

  // A Chrono block takes four numbers a year: 120 5 3 2 134 6 4 2 gives n = 2 and the values 120
  // and 134, at places 0 and 4. An incomplete group at the end falls away in the division.
  const auto step = static_cast<std::size_t>(*per_year);
  std::size_t n = b.numbers.size() / step;
  // Length can only shorten the series; one larger than the numbers present leaves n as it is.
  const auto length = date(b, "length");
  // Past Length the fields of the last line are padding.
  if (length && *length >= 0 && static_cast<std::size_t>(*length) < n) n = static_cast<std::size_t>(*length);
  const auto begin = date(b, "datebegin");
  const auto end = date(b, "dateend");
  std::optional<long long> first = begin;
  // Counts back from the last year, which is itself included: DateEnd 1990 with Length 50 gives
  // 1990 - 50 + 1 = 1941. Without Length the number of values found is used.
  if (!first && end) first = *end - (length ? *length : static_cast<long long>(n)) + 1;
  if (!first) {
    why = "has no date and cannot be placed";
    return s;
  }
  // The run's own capacity is held as each series is handed on.
  if (n > static_cast<std::size_t>(kWholeValues))
    throw console::Stop{" >> Series " + s.name + " has more than " + std::to_string(kWholeValues) +
                        " values, the capacity of the program"};
  s.first_year = static_cast<std::int32_t>(*first);
  s.tree = b.key("treeno");
  s.core = b.key("coreno");
  // Exact comparison works here because 1.0 / 100 and the literal 0.01 are the same double, and
  // likewise for a thousandth. Other units leave decimals at its default.
  if (*scale == 0.01) s.decimals = 2;
  if (*scale == 0.001) s.decimals = 3;
  s.values.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    s.values.push_back(static_cast<float>(static_cast<double>(b.numbers[k * step]) * *scale));
  return s;
}

[[noreturn]] void refuse(const std::string& why) {
  throw console::Failure{" >> The data file is not in the Heidelberg layout: " + why};
}

}  // namespace

bool is_heidelberg_header(std::string_view line) { return lower(without_blanks(line)) == "header:"; }

WholeFile parse_heidelberg(console::LineSource& file) {
  std::vector<Block> blocks;
  enum class In { Nothing, Header, Data } in = In::Nothing;
  std::string line;
  long other_lines = 0, lines = 0;
  while (file.read_line(line)) {
    const std::string_view l = without_blanks(line);
    if (l.empty()) continue;
    ++lines;
    if (is_heidelberg_header(l)) {
      blocks.emplace_back();
      blocks.back().header_line = file.line_number();
      in = In::Header;
      continue;
    }
    // Before the first header there is no block, and blocks.back() on an empty vector would be
    // undefined.
    if (in != In::Nothing && starts_with_word(l, "data:")) {
      blocks.back().kind = std::string(without_blanks(l.substr(5)));
      in = In::Data;
      continue;
    }
    if (in == In::Header) {
      const auto eq = l.find('=');
      if (eq == std::string_view::npos) {
        ++other_lines;
        continue;
      }
      // Only the first '=' divides, so a value may hold more of them. A repeated key keeps its
      // last value.
      blocks.back().keys[lower(without_blanks(l.substr(0, eq)))] = std::string(without_blanks(l.substr(eq + 1)));
      continue;
    }
    if (in == In::Data) {
      Block& b = blocks.back();
      // The untrimmed line is passed on, since the fixed fields are counted from its first column.
      if (!data_numbers(line, field_width(b.kind), b.numbers)) {
        b.bad_line = true;
        ++other_lines;
      }
      continue;
    }
    ++other_lines;
  }
  if (blocks.empty()) refuse("it holds no HEADER: line");
  // Of 10 lines that are not blank, 5 strange ones are still accepted and 6 are not.
  if (other_lines * 2 > lines) refuse("more than half of its lines are neither Key=Value lines nor values");

  WholeFile out;
  std::vector<std::string> skipped;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::string why;
    // A readable block that yields no values is left out without a warning.
    WholeSeries s = series_of(blocks[i], i + 1, why);
    if (!why.empty())
      skipped.push_back(">> Series " + s.name + " at line " + std::to_string(blocks[i].header_line) + " " + why +
                        "; it is skipped");
    else if (!s.values.empty())
      out.series.push_back(std::move(s));
  }
  warn_cut_names(out);
  out.warnings.insert(out.warnings.end(), skipped.begin(), skipped.end());
  return out;
}

}  // namespace velmar::datafiles
