// The measurement layout as researchers write it. A series is the run of
// data lines from its first one; each value goes to the year its line names.
// An end marker (999 or -999 hundredths, -9999 thousandths) ends the series,
// unless the series plainly goes on after it: then it is a missing ring.
// A file that follows the layout meets none of these cases.
#include "datafiles/measurement_reader.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/fields.hpp"
#include "console/text.hpp"
#include "datafiles/reading.hpp"

namespace velmar::datafiles {

namespace {

using console::col;
using console::cols;

// A line may skip ahead of its series, or lie before it, by this many years;
// further off it is taken for a wrong year and skipped.
constexpr std::int32_t kMaxGap = 100;

struct Field {
  float value = 0.0f;
  int cents = 0;  // value x 100, rounded
  bool blank = false;
  bool marker = false;
};

struct DataLine {
  std::string id;
  bool id_cut = false;  // columns 1-7 only: the year's minus took column 8
  std::int32_t year = 0;
  int decade_fields = 0;      // fields from the line's year to its decade's end
  int fields = 0;             // fields read: fewer when an unreadable field follows a marker
  int closing_marker = 0;     // a marker in the field after the decade's end (a line starting inside it)
  std::array<Field, 11> f{};  // 1-based
  std::int32_t next_year() const { return year + decade_fields; }
  bool holds(int cents) const {
    for (int k = 1; k <= fields; ++k)
      if (f[static_cast<std::size_t>(k)].cents == cents) return true;
    return false;
  }
  bool holds_marker() const {
    for (int k = 1; k <= fields; ++k)
      if (f[static_cast<std::size_t>(k)].marker) return true;
    return false;
  }
};

bool is_marker(int cents) { return cents == 999 || cents == -999 || cents == -9999; }

// Identifier (columns 1-8, or 1-7 with the minus of a year below -999 in
// column 8), year (9-12) and the fields to the decade's end, 6 columns each
// from column 13 with 2 implied decimals. A tab before the year reads as a
// blank. False when the line is not a data line.
bool parse_line(const std::string& raw, DataLine& d) {
  std::string tabless;
  const std::string* line = &raw;
  const std::size_t tab = raw.find('\t');
  if (tab != std::string::npos && tab < 12) {
    tabless = raw;
    for (std::size_t i = 0; i < 12 && i < tabless.size(); ++i)
      if (tabless[i] == '\t') tabless[i] = ' ';
    line = &tabless;
  }
  const bool minus = col(*line, 8) == '-';
  const auto year = console::read_int(minus ? console::field(*line, 8, 12) : console::field(*line, 9, 12));
  if (!year) return false;
  d.id = console::fixed(cols(*line, 1, minus ? 7 : 8), 8);
  d.id_cut = minus;
  d.year = *year;
  d.decade_fields = reading::years_left(*year);
  d.fields = d.decade_fields;
  bool marker_seen = false;
  for (int k = 1; k <= d.decade_fields; ++k) {
    const int c0 = 13 + 6 * (k - 1);
    const std::string_view text = console::field(*line, c0, c0 + 5);
    const auto v = console::read_real(text, 2);
    if (!v) {
      // What follows a marker may be anything: the marker decides.
      if (!marker_seen) return false;
      d.fields = k - 1;
      break;
    }
    Field& f = d.f[static_cast<std::size_t>(k)];
    f.value = *v;
    f.cents = static_cast<int>(std::round(static_cast<double>(*v) * 100.0));
    f.blank = text.find_first_not_of(' ') == std::string_view::npos;
    f.marker = is_marker(f.cents);
    marker_seen = marker_seen || f.marker;
  }
  if (d.fields == d.decade_fields && d.decade_fields < 10) {
    const int c0 = 13 + 6 * d.decade_fields;
    if (const auto v = console::read_real(console::field(*line, c0, c0 + 5), 2)) {
      const int cents = static_cast<int>(std::round(static_cast<double>(*v) * 100.0));
      if (is_marker(cents)) d.closing_marker = cents;
    }
  }
  return true;
}

bool same_but_case(const std::string& a, const std::string& b) {
  std::string x = a, y = b;
  console::UPCASE(x);
  console::UPCASE(y);
  return x == y;
}

// An identifier of 8 characters keeps 7 on the lines of years below -999.
bool same_but_cut(const std::string& a, const std::string& b, bool either_cut) {
  return either_cut && a.compare(0, 7, b, 0, 7) == 0;
}

// What a year of the series holds. Missing rings hold 0.
enum class Ring : std::uint8_t {
  Value,
  Missing,         // a marker inside the series, or a blank after one
  Missing999,      // the marker 999 inside the series: a value 0.999 if the series is in thousandths
  Gap,             // a year a line skipped over
  Thousandths999,  // 999 read as 0.999
};

bool is_missing(Ring r) { return r == Ring::Missing || r == Ring::Missing999 || r == Ring::Gap; }

struct Year {
  float value;
  Ring ring;
  long line;  // the line of the file it came from
};

class Series {
 public:
  explicit Series(const SeriesRecord& rec) : rec_(rec) {}
  bool empty() const { return years_.empty(); }
  std::int32_t first() const { return first_; }
  std::int32_t next() const { return first_ + static_cast<std::int32_t>(years_.size()); }
  std::vector<Year>& years() { return years_; }

  // A year before the series extends it, the years between missing; a year
  // after it is appended, likewise; a year inside it takes the place of a
  // missing ring, and a year that holds a value keeps it.
  void place(std::int32_t year, Year y) {
    if (years_.empty()) {
      first_ = year;
      years_.push_back(y);
    } else if (year >= next()) {
      while (next() < year) push({0.0f, Ring::Gap, y.line});
      push(y);
    } else if (year < first_) {
      const std::size_t before = static_cast<std::size_t>(first_ - year);
      if (years_.size() + before > static_cast<std::size_t>(kMaxValues)) reading::over_capacity(rec_);
      years_.insert(years_.begin(), before, Year{0.0f, Ring::Gap, y.line});
      years_.front() = y;
      first_ = year;
    } else {
      Year& here = years_[static_cast<std::size_t>(year - first_)];
      if (is_missing(here.ring) && y.ring != Ring::Gap) here = y;
    }
  }

  // Missing rings before the first value and after the last are no years of the series.
  void trim() {
    std::size_t from = 0, to = years_.size();
    while (from < to && is_missing(years_[from].ring)) ++from;
    while (to > from && is_missing(years_[to - 1].ring)) --to;
    years_.erase(years_.begin() + static_cast<long>(to), years_.end());
    years_.erase(years_.begin(), years_.begin() + static_cast<long>(from));
    first_ += static_cast<std::int32_t>(from);
  }

 private:
  void push(Year y) {
    if (years_.size() >= static_cast<std::size_t>(kMaxValues)) reading::over_capacity(rec_);
    years_.push_back(y);
  }
  const SeriesRecord& rec_;
  std::int32_t first_ = 0;
  std::vector<Year> years_;
};

// The next data line, the file left where it stands; none when a compact
// series, more than a title's worth of text, or the end comes first.
std::optional<DataLine> next_data_line(console::LineSource& file) {
  const console::LineSource::Mark here = file.mark();
  std::optional<DataLine> found;
  std::string line;
  int text = 0;
  while (read_series_line(file, line)) {
    int L = 0;
    if (reading::passed_over(line, L)) continue;
    DataLine d;
    if (parse_line(line, d)) {
      found = std::move(d);
      break;
    }
    if (reading::starts_compact_series(line, L) || ++text > reading::kMaxTextLines) break;
  }
  file.go_to(here);
  return found;
}

// The scale of a series that ended without a marker: that of the nearest
// marker of the file, looking forward from `from`, then back from line
// `before`; no further than kMarkerLook lines either way. The look back
// reads again from the file's start (a line source only steps forward), so
// a file of many series without any marker costs series x lines: seconds
// at capacity, never more. The file is left at `from`.
constexpr long kMarkerLook = 1000;

bool nearest_marker_is_thousandths(console::LineSource& file, const console::LineSource::Mark& from, long before) {
  std::string line;
  auto marker_line = [&](bool& thousandths) {
    // Every way of writing a marker holds "99": most lines need no parse.
    if (line.find("99") == std::string::npos) return false;
    int L = 0;
    DataLine d;
    if (reading::passed_over(line, L) || !parse_line(line, d) || !d.holds_marker()) return false;
    thousandths = d.holds(-9999);
    return true;
  };
  bool thousandths = false;
  file.go_to(from);
  bool found = false;
  for (long n = 0; !found && n < kMarkerLook && read_series_line(file, line); ++n) found = marker_line(thousandths);
  if (!found) {
    file.rewind();
    bool t = false;
    while (file.line_number() + 1 < before && read_series_line(file, line))
      if (file.line_number() >= before - kMarkerLook && marker_line(t)) thousandths = t;
  }
  file.go_to(from);
  return thousandths;
}

// A marker at field k is a missing ring when its line holds a later marker
// with values between, or when the next data line carries the same
// identifier at the year the series goes on.
bool marker_goes_on(const DataLine& d, int k, console::LineSource& file, std::optional<std::optional<DataLine>>& next) {
  bool value_between = false;
  for (int j = k + 1; j <= d.fields; ++j) {
    const Field& f = d.f[static_cast<std::size_t>(j)];
    if (f.marker && value_between) return true;
    if (!f.marker && !f.blank) value_between = true;
  }
  if (!next) next = next_data_line(file);
  return *next && ((*next)->id == d.id || same_but_cut((*next)->id, d.id, d.id_cut || (*next)->id_cut)) &&
         (*next)->year == d.next_year();
}

enum class End { File, Marker, OtherId };

using Count = MendedTally::Kind;

}  // namespace

void read_measurement(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally) {
  rec.length = 0;
  int text_lines = 0;
  std::string line;
  for (;;) {
    Series s(rec);
    bool open = false;
    std::string id;
    bool id_cut = false;
    End end = End::File;
    bool thousandths = false;
    console::LineSource::Mark after_last = file.mark();
    Count out_of_order, skipped, pending_text;
    long no_end_marker_line = 0;

    while (read_series_line(file, line)) {
      int L = 0;
      if (reading::passed_over(line, L)) continue;
      DataLine d;
      if (!parse_line(line, d)) {
        if (reading::starts_compact_series(line, L)) {
          file.back();
          DATR(diag, file, rec, values);
          return;
        }
        if (++text_lines > reading::kMaxTextLines) diag.fatal(reading::kTooMuchText);
        if (open) pending_text.add(file.line_number());
        continue;
      }
      const long at = file.line_number();
      if (!open) {
        open = true;
        id = d.id;
        id_cut = d.id_cut;
        rec.id = d.id;
      } else if (d.id != id &&
                 !((same_but_case(d.id, id) || same_but_cut(d.id, id, id_cut || d.id_cut)) && d.year == s.next())) {
        // Another identifier ends the series as a marker would, and starts the next one.
        no_end_marker_line = at;
        thousandths = nearest_marker_is_thousandths(file, after_last, at);
        end = End::OtherId;
        break;
      } else {
        // Text lines between data lines of one series were lines of it that could not be read.
        if (pending_text.count > 0) skipped.add(pending_text.first_line, pending_text.count);
        pending_text = {};
        if (d.year != s.next()) {
          const std::int32_t gap = d.year > s.next() ? d.year - s.next() : s.first() - d.next_year();
          if (gap > kMaxGap) {
            skipped.add(at);
            after_last = file.mark();
            continue;
          }
          out_of_order.add(at);
        }
      }

      std::optional<std::optional<DataLine>> next;  // looked up once, when a marker needs it
      bool after_marker = false;
      bool ended = false;
      for (int k = 1; k <= d.decade_fields && !ended; ++k) {
        const std::int32_t year = d.year + k - 1;
        if (k > d.fields) {
          s.place(year, {0.0f, Ring::Missing, at});  // unreadable after a marker that goes on
          continue;
        }
        const Field& f = d.f[static_cast<std::size_t>(k)];
        if (f.marker) {
          bool later_thousandths_marker = false;
          for (int j = k + 1; j <= d.fields; ++j)
            later_thousandths_marker = later_thousandths_marker || d.f[static_cast<std::size_t>(j)].cents == -9999;
          if (f.cents == 999 && later_thousandths_marker) {
            s.place(year, {f.value, Ring::Thousandths999, at});
          } else if (marker_goes_on(d, k, file, next)) {
            s.place(year, {f.value, f.cents == 999 ? Ring::Missing999 : Ring::Missing, at});
            after_marker = true;
          } else {
            end = End::Marker;
            thousandths = f.cents == -9999;
            ended = true;
          }
        } else if (f.blank && after_marker) {
          s.place(year, {0.0f, Ring::Missing, at});
        } else {
          s.place(year, {f.value, Ring::Value, at});
        }
      }
      if (!ended && d.closing_marker != 0) {
        end = End::Marker;
        thousandths = d.closing_marker == -9999;
        ended = true;
      }
      after_last = file.mark();
      if (ended) break;
    }
    if (end == End::OtherId) file.go_to(after_last);

    if (!open) break;
    // 999 inside a series that ends with -9999 is a value in thousandths.
    const bool ends_thousandths = end == End::Marker && thousandths;
    for (Year& y : s.years()) {
      if (ends_thousandths && y.ring == Ring::Missing999) y.ring = Ring::Thousandths999;
      if (!thousandths && y.ring == Ring::Thousandths999) y.ring = Ring::Missing999;
    }
    const bool held_years = !s.empty();
    s.trim();
    if (s.empty()) {
      // Only missing rings: no series here, the next one may follow.
      if (held_years && end != End::File) continue;
      break;
    }

    rec.first_year = s.first();
    rec.length = static_cast<std::int32_t>(s.years().size());
    Count missing, read_999;
    int i = 0;
    for (const Year& y : s.years()) {
      float v = is_missing(y.ring) ? 0.0f : y.value;
      // Thousandths: the marker, not the file's code, decides the scale.
      if (thousandths) v = static_cast<float>(static_cast<double>(v) * static_cast<double>(0.1f));
      values[++i] = v;
      if (y.ring == Ring::Missing || y.ring == Ring::Missing999) missing.add(y.line);
      if (y.ring == Ring::Thousandths999) read_999.add(y.line);
    }
    if (tally) {
      tally->add(Mended::MissingRing, missing.count, missing.first_line);
      tally->add(Mended::Thousandths999, read_999.count, read_999.first_line);
      if (end == End::OtherId) tally->add(Mended::NoEndMarker, 1, no_end_marker_line);
      tally->add(Mended::OutOfOrder, out_of_order.count, out_of_order.first_line);
      tally->add(Mended::SkippedLine, skipped.count, skipped.first_line);
    }
    return;
  }
  rec.length = 0;
  reading::no_series(rec);
}

}  // namespace velmar::datafiles
