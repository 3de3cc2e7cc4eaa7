#include "datafiles/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/compact_reader.hpp"
#include "datafiles/reading.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

namespace {

// value x 10^p formed in double; negative powers divide, so that whole
// powers of ten stay exact.
double scaled(double value, int p) {
  double t = 1.0;
  for (int i = 0; i < std::abs(p); ++i) t *= 10.0;
  return p >= 0 ? value * t : value / t;
}

}  // namespace

bool WRTCMP(std::string_view id, std::int32_t length, const ValueBuffer& values, std::int32_t first_year,
            console::RecordSink& file) {
  if (length <= 0) return true;
  if (length > values.size()) return false;
  const int n = length;

  // Bound B (room for a minus sign: -10 x value) and the first largest magnitude.
  float bound = 1.0f;
  float largest = 0.0f;
  int k = 1;
  for (int i = 1; i <= n; ++i) {
    const float v = values[i];
    if (!std::isfinite(v)) return false;
    bound = std::max({bound, v, static_cast<float>(-10.0 * static_cast<double>(v))});
    if (std::fabs(v) > largest) {
      largest = std::fabs(v);
      k = i;
    }
  }

  // The power of ten. Besides the bound, every stored integer must fit six
  // columns: a negative value can round to -100000, which needs seven.
  std::vector<long long> ints(static_cast<std::size_t>(n));
  bool found = false;
  for (int p = 16; p >= -16 && !found; --p) {
    if (!(scaled(bound, p) < 999999.5)) continue;
    found = true;
    const double t = scaled(1.0, std::abs(p));  // formed once for the series
    for (int i = 1; i <= n; ++i) {
      const double v = values[i];
      const long long x = static_cast<long long>(std::round(p >= 0 ? v * t : v / t));
      ints[static_cast<std::size_t>(i - 1)] = x;
      if (x > 999999 || x < -99999) {
        found = false;
        break;
      }
    }
  }
  if (!found) return false;

  // Trailing zeros that every integer shares, up to six (a zero has any
  // number): each integer is divided by ten only while the others allow.
  int shared = 6;
  for (long long x : ints)
    for (int t = 0; t < shared; ++t, x /= 10)
      if (x % 10 != 0) {
        shared = t;
        break;
      }
  long long d = 1;
  for (int j = 0; j < shared; ++j) d *= 10;
  const int w = shared < 6 ? 6 - shared : 1;
  if (d >= 10)
    for (long long& x : ints) x /= d;

  int e = 0;
  const long long ik = ints[static_cast<std::size_t>(k - 1)];
  if (ik != 0)
    e = static_cast<int>(std::round(std::log10(static_cast<double>(largest) / std::fabs(static_cast<double>(ik)))));

  const int per_line = 80 / w;
  const std::string value_format = "(" + console::format_int(per_line, 2) + "F" + console::format_int(w, 1) + ".0)";
  const std::string name = console::trimmed(id.substr(0, std::min<std::size_t>(id.size(), 40)));
  console::write(file, "I8,'=N',I8,'=I ',A,T69,I3,A8,'~'", n, first_year, name, e, value_format);

  file.put(console::integer_records(per_line, w, ints));
  return true;
}

namespace {

// Every value as a whole number of 1/per_mm mm; none when one is finer (the
// float nearest a decimal of that many places counts as that decimal).
std::optional<std::vector<long long>> whole_units(const ValueBuffer& values, int n, double per_mm) {
  std::vector<long long> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const double x = static_cast<double>(values[i]) * per_mm;
    const double r = std::round(x);
    if (!(std::fabs(x - r) <= 1e-3 + 1e-7 * std::fabs(r))) return std::nullopt;
    out.push_back(static_cast<long long>(r));
  }
  return out;
}

// Fields of 6 columns whose hundredths are not an end marker (999, -999;
// -9999 also in thousandths). 999 in a thousandths series is 0.999: its
// -9999 tells the reader so.
bool fits_the_fields(const std::vector<long long>& units, bool thousandths) {
  return std::all_of(units.begin(), units.end(), [thousandths](long long x) {
    if (x > 999999 || x < -99999 || x == -999) return false;
    return thousandths ? x != -9999 : x != 999;
  });
}

}  // namespace

std::string write_measurement(std::string_view id, std::int32_t length, const ValueBuffer& values,
                              std::int32_t first_year, int decimals, console::RecordSink& file) {
  if (length <= 0) return {};
  if (length > values.size()) return "it has more values than the program holds";
  const int n = length;
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(values[i])) return "its values are not numbers";
  bool thousandths = decimals == 3;
  std::optional<std::vector<long long>> units = whole_units(values, n, thousandths ? 1000.0 : 100.0);
  if (!units || !fits_the_fields(*units, thousandths)) {
    thousandths = !thousandths;
    units = whole_units(values, n, thousandths ? 1000.0 : 100.0);
    if (!units && thousandths)
      return "its values are finer than thousandths of a millimetre, which the measurement layout cannot hold";
    if (!units || !fits_the_fields(*units, thousandths))
      return "its values do not fit the measurement layout's fields or would read as its end markers";
  }
  // The marker takes the year after the last.
  const std::int64_t after_last = static_cast<std::int64_t>(first_year) + n;
  if (first_year < -9999 || after_last > 9999) return "its years do not fit the measurement layout's year field";
  const std::string name = console::fixed(console::trimmed(id), 8);
  // A minus in column 8 is read as the sign of a year of five columns.
  if (name[7] == '-') return "its identifier ends in '-', which the measurement layout reads as a year's sign";

  units->push_back(thousandths ? -9999 : 999);
  const std::int32_t end = static_cast<std::int32_t>(after_last);
  std::int32_t year = first_year;
  std::size_t at = 0;
  while (year <= end) {
    // A line runs to the end of its decade (..0 to ..9, or ...-10 to ...-1).
    const std::int32_t decade_end = year + reading::years_left(year) - 1;
    std::vector<console::Item> line;
    for (std::int32_t y = year; y <= std::min(decade_end, end); ++y) line.emplace_back((*units)[at++]);
    if (year < -999) {
      line.insert(line.begin(), {console::Item(name.substr(0, 7)), console::Item(static_cast<long long>(year))});
      console::write_list(file, "A7, I5, 10I6", line);
    } else {
      line.insert(line.begin(), {console::Item(name), console::Item(static_cast<long long>(year))});
      console::write_list(file, "A8, I4, 10I6", line);
    }
    year = decade_end + 1;
  }
  return {};
}

namespace {

// The shortest text that reads back to the value; zero without a sign.
std::string shortest(float v) {
  if (v == 0.0f) return "0";
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// A name quoted when a reader would split or trim it.
std::string csv_name(std::string_view name) {
  const bool plain = name.find_first_of(",\"\r\n") == std::string_view::npos && !name.empty() && name.front() != ' ' &&
                     name.back() != ' ';
  if (plain) return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void write_csv(const std::vector<SeriesCopy>& series, console::RecordSink& file) {
  std::string header = "year";
  std::int64_t first = 0, last = -1;
  for (const SeriesCopy& s : series) {
    header += "," + csv_name(console::trimmed(s.id));
    if (s.values.empty()) continue;
    const std::int64_t s_last =
        static_cast<std::int64_t>(s.first_year) + static_cast<std::int64_t>(s.values.size()) - 1;
    if (first > last) {
      first = s.first_year;
      last = s_last;
    }
    first = std::min<std::int64_t>(first, s.first_year);
    last = std::max(last, s_last);
  }
  console::write(file, "A", header);
  for (std::int64_t y = first; y <= last; ++y) {
    std::string row = std::to_string(y);
    for (const SeriesCopy& s : series) {
      row += ',';
      const std::int64_t i = y - s.first_year;
      if (i >= 0 && i < static_cast<std::int64_t>(s.values.size()))
        row += shortest(s.values[static_cast<std::size_t>(i)]);
    }
    console::write(file, "A", row);
  }
}

std::string write_in_layout(OutputLayout layout, console::Diagnostics& diag, console::LineSource& compact,
                            const std::vector<int>& decimals, console::RecordSink& out) {
  compact.rewind();
  std::vector<SeriesCopy> all;
  std::size_t written = 0;
  ValueBuffer values;
  // The run's own compact file: its series were held to the run's capacities.
  values.set_limit(kWholeValues);
  for (;;) {
    SeriesRecord rec;
    DATR(diag, compact, rec, values);
    if (rec.length < 1) break;
    if (layout == OutputLayout::Measurement) {
      const std::size_t k = written++;
      const int read_at = k < decimals.size() ? decimals[k] : 0;
      const std::string why = write_measurement(rec.id, rec.length, values, rec.first_year, read_at, out);
      if (!why.empty()) return "Series " + console::trimmed(rec.id) + ": " + why;
      continue;
    }
    SeriesCopy s{rec.id, rec.first_year, {}};
    for (int i = 1; i <= rec.length; ++i) s.values.push_back(values[i]);
    all.push_back(std::move(s));
  }
  if (layout == OutputLayout::Csv) write_csv(all, out);
  return {};
}

}  // namespace velmar::datafiles
