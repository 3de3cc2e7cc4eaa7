#include "datafiles/column_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "files/stop.hpp"
#include "format/fields.hpp"

namespace velmar::datafiles {

namespace {

// Years far beyond any calendar of the field would overflow the spans.
constexpr std::int32_t kFarthestYear = 1000000;

// A cell without blanks around it, nor the quotes around a name.
std::string_view strip(std::string_view s) {
  s = without_blanks(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::string_view> cells(std::string_view row, char delimiter) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = row.find(delimiter);
    out.push_back(strip(row.substr(0, at)));
    if (at == std::string_view::npos) return out;
    row.remove_prefix(at + 1);
  }
}

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A value cell: digits with at most one point and a sign; with semicolons
// between cells a comma is the decimal point.
std::optional<double> number(std::string_view s, char delimiter) {
  if (s.empty() || s.find_first_not_of(delimiter == ';' ? "0123456789.,+-" : "0123456789.+-") != std::string_view::npos)
    return std::nullopt;
  std::string decimal_comma;
  if (delimiter == ';' && s.find(',') != std::string_view::npos) {
    decimal_comma = std::string(s);
    std::replace(decimal_comma.begin(), decimal_comma.end(), ',', '.');
    s = decimal_comma;
  }
  return console::number_text<double>(s);
}

[[noreturn]] void refuse(const std::string& why) {
  throw console::Failure{" >> The data file is not a column table: " + why};
}

struct TableRules {
  bool archive = false;        // # lines before the table, names IDENT_raw, whole numbers in hundredths
  std::string missing = "NA";  // the archive's own word for no value
};

WholeFile parse(console::LineSource& file, const TableRules& given) {
  TableRules rules = given;
  std::string line;
  // The header row: the first line that is neither empty nor a # line.
  std::string header;
  while (file.read_line(line)) {
    std::string_view l = strip(line);
    if (l.empty()) continue;
    if (l.front() == '#') {
      constexpr std::string_view kMissing = "Missing_Values:";
      const auto at = l.find(kMissing);
      if (at != std::string_view::npos) rules.missing = std::string(strip(l.substr(at + kMissing.size())));
      continue;
    }
    header = line;
    break;
  }
  if (header.empty()) refuse("it holds no header row");
  const char delimiter = table_delimiter(header);
  if (delimiter == 0) refuse("its header row has no tab, comma or semicolon between names");
  auto names = cells(header, delimiter);
  if (!is_year_name(names[0])) {
    const console::LineSource::Mark here = file.mark();
    std::string first_row;
    while (file.read_line(first_row) && strip(first_row).empty()) {
    }
    file.go_to(here);
    if (!years_without_a_name(names.size(), first_row, delimiter)) refuse("its first column is not a year column");
    names.insert(names.begin(), std::string_view());
  }
  // A line the line reader had to cut ends in a cell that may be cut too:
  // only the columns every line holds whole are read.
  std::size_t whole_columns = names.size();
  auto note_cut = [&](std::string_view l, std::size_t n) {
    if (l.size() >= console::kMaxRecord) whole_columns = std::min(whole_columns, n - 1);
  };
  note_cut(header, names.size());

  struct Column {
    std::vector<std::pair<std::int32_t, double>> by_year;  // in the order of the rows
    std::size_t decimals = 0;                              // the most any value wrote
  };
  std::vector<Column> columns(names.size() - 1);
  long rows = 0, unreadable_rows = 0, first_unreadable = 0, bad_cells = 0, first_bad = 0;
  bool decimals = false;
  while (file.read_line(line)) {
    const long at = file.line_number();
    if (strip(line).empty()) continue;
    ++rows;
    const auto row = cells(line, delimiter);
    note_cut(line, row.size());
    const auto year = console::number_text<std::int32_t>(row[0]);
    if (!year || *year < -kFarthestYear || *year > kFarthestYear) {
      if (unreadable_rows++ == 0) first_unreadable = at;
      continue;
    }
    for (std::size_t c = 1; c < row.size() && c < names.size(); ++c) {
      const std::string_view cell = row[c];
      if (cell.empty() || same_word(cell, "NA") || same_word(cell, "NaN") || same_word(cell, rules.missing)) continue;
      const auto v = number(cell, delimiter);
      if (!v) {
        if (bad_cells++ == 0) first_bad = at;
        continue;
      }
      Column& column = columns[c - 1];
      if (const auto point = cell.find_first_of(".,"); point != std::string_view::npos) {
        decimals = true;
        column.decimals = std::max(column.decimals, cell.size() - point - 1);
      }
      column.by_year.emplace_back(*year, *v);
    }
  }
  if (rows > 0 && unreadable_rows * 2 > rows) refuse("more than half of its rows have no year in the first column");

  // The archive writes the measurement file's whole numbers (hundredths of
  // a mm) or mm with decimals; a table without a single decimal is the former.
  const bool hundredths = rules.archive && !decimals;
  const double scale = hundredths ? 0.01 : 1.0;
  WholeFile out;
  long inner_gaps = 0;
  const std::size_t read_columns = whole_columns < 2 ? 0 : whole_columns - 1;
  for (std::size_t c = 0; c < columns.size() && c < read_columns; ++c) {
    auto& by_year = columns[c].by_year;
    // Rows may come in any order; of a year written twice the later row holds.
    const auto by_first = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(by_year.begin(), by_year.end(), by_first))
      std::stable_sort(by_year.begin(), by_year.end(), by_first);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < by_year.size(); ++k)
      if (k + 1 == by_year.size() || by_year[k].first != by_year[k + 1].first) by_year[kept++] = by_year[k];
    by_year.resize(kept);
    // Such tables keep now and then the twin's end marker as a last value.
    if (hundredths && !by_year.empty() && (by_year.back().second == 999 || by_year.back().second == -9999))
      by_year.pop_back();
    if (by_year.empty()) continue;
    WholeSeries s;
    std::string_view name = names[c + 1];
    if (rules.archive && name.size() > 4 && name.substr(name.size() - 4) == "_raw") name.remove_suffix(4);
    s.name = std::string(name);
    s.first_year = by_year.front().first;
    // Hundredths or thousandths as the values were written, for the writers.
    if (hundredths)
      s.decimals = 2;
    else if (columns[c].decimals == 2 || columns[c].decimals == 3)
      s.decimals = static_cast<int>(columns[c].decimals);
    const std::int64_t last = by_year.back().first;
    const std::int64_t span = last - s.first_year + 1;
    // The run's own capacity is held as each series is handed on.
    if (span > kWholeValues) {
      throw console::Stop{" >> Series " + s.name + " has more than " + std::to_string(kWholeValues) +
                          " values, the capacity of the program"};
    }
    s.values.assign(static_cast<std::size_t>(span), 0.0f);
    for (const auto& [year, v] : by_year)
      s.values[static_cast<std::size_t>(year - s.first_year)] = static_cast<float>(v * scale);
    inner_gaps += span - static_cast<long>(by_year.size());
    out.series.push_back(std::move(s));
  }
  warn_cut_names(out);
  if (read_columns < columns.size())
    out.warnings.push_back(">> Lines longer than " + std::to_string(console::kMaxRecord) +
                           " characters: only the first " + std::to_string(read_columns) +
                           " series of the table are read");
  if (inner_gaps > 0)
    out.warnings.push_back(">> " + std::to_string(inner_gaps) + " years without a value inside series read as 0");
  if (unreadable_rows > 0)
    out.warnings.push_back(">> " + std::to_string(unreadable_rows) +
                           " rows without a year were skipped; first at line " + std::to_string(first_unreadable));
  if (bad_cells > 0)
    out.warnings.push_back(">> " + std::to_string(bad_cells) +
                           " values could not be read and were left out; first at line " + std::to_string(first_bad));
  return out;
}

}  // namespace

bool years_without_a_name(std::size_t names, std::string_view first_row, char delimiter) {
  const auto row = cells(first_row, delimiter);
  return row.size() == names + 1 && console::number_text<std::int32_t>(row[0]).has_value();
}

char table_delimiter(std::string_view header) {
  for (char d : {'\t', ';', ','})
    if (header.find(d) != std::string_view::npos) return d;
  return 0;
}

bool is_year_name(std::string_view name) {
  return name.empty() || same_word(name, "year") || same_word(name, "years") || same_word(name, "age_CE");
}

WholeFile parse_column_table(console::LineSource& file) { return parse(file, TableRules{}); }

WholeFile parse_template(console::LineSource& file) { return parse(file, TableRules{true, "NA"}); }

}  // namespace velmar::datafiles
