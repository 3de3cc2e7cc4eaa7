// The measurement layout as researchers write it. A series is the run of
// data lines from its first one; each value goes to the year its line names.
// An end marker (999 or -999 hundredths, -9999 thousandths) ends the series,
// unless the series plainly goes on after it: then it is a missing ring.
// A file that follows the layout meets none of these cases.
#include "datafiles/measurement_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "datafiles/compact_reader.hpp"
#include "datafiles/reading.hpp"
#include "datafiles/whole_file_reader.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

namespace {

// A line may skip ahead of its series, or lie before it, by this many years;
// further off it is taken for a wrong year and skipped.
constexpr std::int32_t kMaxGap = 100;

// cents / 100 as the general field reader gives it (the quotient rounded
// once to a float); the common values come from a table.
constexpr int kTabled = 10000;
constexpr std::array<float, kTabled> kHundredths = [] {
  std::array<float, kTabled> t{};
  for (int c = 0; c < kTabled; ++c) t[static_cast<std::size_t>(c)] = static_cast<float>(c / 100.0);
  return t;
}();

inline float hundredths(int cents) {
  if (cents >= 0 && cents < kTabled) return kHundredths[static_cast<std::size_t>(cents)];
  if (cents < 0 && cents > -kTabled) return -kHundredths[static_cast<std::size_t>(-cents)];
  return static_cast<float>(cents / 100.0);
}

struct Field {
  int cents = 0;       // value x 100, rounded
  float value = 0.0f;  // when not plain
  bool plain = false;  // digits, blanks and a sign: the value is cents / 100
  bool blank = false;
  bool marker = false;
  float stored() const { return plain ? hundredths(cents) : value; }
};

bool is_marker(int cents) { return cents == 999 || cents == -999 || cents == -9999; }

// A 6-column field with 2 implied decimals. The common field (blanks, a sign
// before the digits, digits) is read as an integer of hundredths; anything
// else goes to the general field reader. False when it cannot be read.
bool read_field(std::string_view text, Field& f) {
  // Most fields are blanks, then digits to the field's end.
  if (text.size() == 6) {
    std::size_t i = 0;
    while (i < 6 && text[i] == ' ') ++i;
    const bool minus = i < 6 && text[i] == '-';
    const std::size_t from = i + (minus ? 1 : 0);
    int digits = 0;
    for (i = from; i < 6; ++i) {
      const unsigned d = static_cast<unsigned>(text[i]) - '0';
      if (d > 9) break;
      digits = digits * 10 + static_cast<int>(d);
    }
    if (i == 6 && from < 6) {
      // -0 keeps its sign, as the general reader gives it.
      f = {minus ? -digits : digits, minus ? -0.0f : 0.0f, !(minus && digits == 0), false, false};
      f.marker = is_marker(f.cents);
      return true;
    }
  }
  int digits = 0, count = 0;
  bool negative = false, sign = false, plain = true;
  for (char c : text) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + (c - '0');
      ++count;
    } else if ((c == '-' || c == '+') && !sign && count == 0) {
      sign = true;
      negative = c == '-';
    } else {
      plain = false;
      break;
    }
  }
  if (plain && count > 0) {
    f = {negative ? -digits : digits, negative ? -0.0f : 0.0f, !(negative && digits == 0), false, false};
  } else if (plain && !sign) {
    f = {0, 0.0f, true, true, false};
  } else {
    const auto v = console::read_real(text, 2);
    if (!v) return false;
    f = {static_cast<int>(std::round(static_cast<double>(*v) * 100.0)), *v, false,
         text.find_first_not_of(' ') == std::string_view::npos, false};
  }
  f.marker = is_marker(f.cents);
  return true;
}

constexpr std::uint64_t kBytes(unsigned char b) { return 0x0101010101010101ULL * b; }

// The value of a field known to be blanks then digits, eight bytes at a
// time: x holds the 2 bytes before the field and its 6 (the first in the
// lowest byte). Blanks and the 2 bytes before read as zeros ('0' is
// ' ' | 0x10, and a digit keeps its 0x10).
int digits_value(std::uint64_t x) {
  std::uint64_t v = (((x & 0xFFFFFFFFFFFF0000ULL) | 0x3030ULL) | kBytes(0x10)) - kBytes('0');
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  return static_cast<int>(v);
}

#if defined(__SSE2__)
// One bit per byte of 16 bytes: blanks, and digits.
void byte_kinds(const char* p, std::uint64_t& blanks, std::uint64_t& digits, int shift) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  blanks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank))) << shift;
  digits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(digit))) << shift;
}
#endif

// A whole decade of common fields: their values, or false.
bool plain_decade(std::string_view line, std::array<Field, 11>& f) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (line.size() < 72) return false;
#if defined(__SSE2__)
  // Columns 9-72 at once: every field blanks then at least one digit.
  std::uint64_t blanks = 0, digits = 0;
  for (int i = 0; i < 4; ++i) byte_kinds(line.data() + 8 + 16 * i, blanks, digits, 16 * i);
  bool all = true;
  for (int k = 0; k < 10; ++k) {
    const unsigned shift = 4 + 6 * static_cast<unsigned>(k);
    const std::uint64_t b = (blanks >> shift) & 0x3F, d = (digits >> shift) & 0x3F;
    all = all && (b | d) == 0x3F && d != 0 && ((d << 1) & b) == 0;
  }
  if (!all) return false;
  for (std::size_t k = 1; k <= 10; ++k) {
    std::uint64_t x;
    std::memcpy(&x, line.data() + 4 + 6 * k, 8);
    const int cents = digits_value(x);
    f[k] = {cents, 0.0f, true, false, cents == 999};
  }
  return true;
#else
  return false;  // each field on its own
#endif
}

// Field k (from 1) of a data line, columns 13 + 6(k-1) on, as far as the line reaches.
std::string_view field_text(std::string_view line, int k) {
  const std::size_t from = 12 + 6 * static_cast<std::size_t>(k - 1);
  if (from >= line.size()) return {};
  return line.substr(from, 6);
}

using Identifier = std::array<char, 8>;

struct DataLine {
  Identifier id{};
  bool id_cut = false;  // columns 1-7 only: the year's minus took column 8
  std::int32_t year = 0;
  int decade_fields = 0;      // fields from the line's year to its decade's end
  int fields = 0;             // fields read: fewer when an unreadable field follows a marker
  int closing_marker = 0;     // a marker in the field after the decade's end (a line starting inside it)
  bool marker_seen = false;   // a marker among the fields read
  std::array<Field, 11> f{};  // 1-based
  std::int32_t next_year() const { return year + decade_fields; }
  bool holds(int cents) const {
    for (int k = 1; k <= fields; ++k)
      if (f[static_cast<std::size_t>(k)].cents == cents) return true;
    return false;
  }
  bool holds_marker() const { return marker_seen; }
};

std::string id_text(const Identifier& id) { return std::string(id.data(), id.size()); }

// The line with a tab after the identifier standing for the blanks up to the
// year's columns, whatever the identifier's length; none when the line has
// no such tab or the identifier leaves the year no room.
std::optional<std::string> year_in_its_columns(std::string_view line) {
  const std::size_t tab = line.substr(0, 9).find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  std::size_t from = tab + 1;
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
  std::size_t to = from;
  if (to < line.size() && (line[to] == '-' || line[to] == '+')) ++to;
  while (to < line.size() && line[to] >= '0' && line[to] <= '9') ++to;
  const std::size_t year = to - from;
  if (year == 0 || year > 5 || tab + year > 12) return std::nullopt;
  std::string out(line.substr(0, tab));
  out.append(12 - year - tab, ' ');
  out.append(line.substr(from));
  return out;
}

// Identifier (columns 1-8, or 1-7 with the minus of a year below -999 in
// column 8), year (9-12) and the fields to the decade's end, 6 columns each
// from column 13 with 2 implied decimals. A tab before the year reads as the
// blanks up to the year's columns. False when the line is not a data line.
bool parse_line(std::string_view line, DataLine& d) {
  if (line.substr(0, 9).find('\t') != std::string_view::npos)
    if (const std::optional<std::string> moved = year_in_its_columns(line)) return parse_line(*moved, d);
  char head[12];
  for (std::size_t i = 0; i < 12; ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    head[i] = c == '\t' ? ' ' : c;
  }
  const bool minus = head[7] == '-';
  std::optional<std::int32_t> year;
  if (!minus && head[8] != '-' && head[8] != '+') {
    // Blanks then digits, the common year; anything else as any integer field.
    std::size_t i = 8;
    while (i < 12 && head[i] == ' ') ++i;
    std::int32_t y = 0;
    std::size_t j = i;
    for (; j < 12 && head[j] >= '0' && head[j] <= '9'; ++j) y = y * 10 + (head[j] - '0');
    if (j == 12 && j > i) year = y;
  }
  if (!year) year = console::read_int(minus ? std::string_view(head + 7, 5) : std::string_view(head + 8, 4));
  if (!year) return false;
  for (std::size_t i = 0; i < 8; ++i) d.id[i] = head[i];
  if (minus) d.id[7] = ' ';
  d.id_cut = minus;
  d.year = *year;
  d.decade_fields = reading::years_left(*year);
  d.fields = d.decade_fields;
  d.closing_marker = 0;
  d.marker_seen = false;
  if (d.decade_fields == 10 && plain_decade(line, d.f)) {
    for (std::size_t k = 1; k <= 10; ++k) d.marker_seen = d.marker_seen || d.f[k].marker;
    return true;
  }
  for (int k = 1; k <= d.decade_fields; ++k) {
    Field& f = d.f[static_cast<std::size_t>(k)];
    if (!read_field(field_text(line, k), f)) {
      // What follows a marker may be anything: the marker decides.
      if (!d.marker_seen) return false;
      d.fields = k - 1;
      break;
    }
    d.marker_seen = d.marker_seen || f.marker;
  }
  if (d.fields == d.decade_fields && d.decade_fields < 10) {
    Field f;
    if (read_field(field_text(line, d.decade_fields + 1), f) && f.marker) d.closing_marker = f.cents;
  }
  return true;
}

bool same_but_case(const Identifier& a, const Identifier& b) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

// An identifier of 8 characters keeps 7 on the lines of years below -999.
bool same_but_cut(const Identifier& a, const Identifier& b, bool either_cut) {
  return either_cut && std::equal(a.begin(), a.begin() + 7, b.begin());
}

// Whether a data line carries on the series of identifier id at the year the
// series goes on: the same identifier but for the case of letters, or cut by
// a year below -999.
bool carries_on(const DataLine& next, const Identifier& id, bool id_cut, std::int32_t year) {
  return next.year == year && (same_but_case(next.id, id) || same_but_cut(next.id, id, id_cut || next.id_cut));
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

// A line whose fields hold a marker, and whether it is in thousandths.
struct MarkerLine {
  long line = 0;  // 0: none
  bool thousandths = false;
};

// Whether "99" stands in text, sixteen bytes at a time where the machine can.
bool holds_99(std::string_view text) {
  std::size_t i = 0;
  bool nine_before = false;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const unsigned nines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('9'))));
    if ((nines & (nines >> 1)) != 0 || (nine_before && (nines & 1) != 0)) return true;
    nine_before = (nines & 0x8000) != 0;
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == '9' && nine_before) return true;
    nine_before = text[i] == '9';
  }
  return false;
}

// A marker line as the look for a marker judges one. Every way of writing a
// marker holds "99": most lines need no parse.
bool is_marker_line(std::string_view line, const DataLine& d) { return d.holds_marker() && holds_99(line); }

// The reader's notes on a file: the last marker line the reading went
// through (the look back for a marker), the look ahead for one so far, and
// room for the years of a series, a series' length either side of its
// first line.
struct Notes final : console::LineSource::Notes {
  MarkerLine latest;
  // Lines after ahead_from through ahead_through were looked at for a
  // marker, and ahead_found is the first marker line among them; reading
  // on from ahead_resume looks further.
  long ahead_from = -1;
  long ahead_through = -1;
  MarkerLine ahead_found;
  console::LineSource::Mark ahead_resume;
  std::vector<Year> years = std::vector<Year>(2 * static_cast<std::size_t>(kMaxValues) + 1);
  // The data line a look ahead found from peeked_from, with nothing but
  // lines passed over before it: reading on from there takes it as it is.
  bool peeked_valid = false;
  console::LineSource::Mark peeked_from;
  console::LineSource::Mark peeked_after;
  DataLine peeked;
  std::string peeked_text;
  std::string scratch;

  // Moves the file past the peeked line when reading goes on from where the look ahead began.
  bool take_peeked(console::LineSource& file, std::string& line, DataLine& d) {
    if (!peeked_valid) return false;
    peeked_valid = false;
    const console::LineSource::Mark here = file.mark();
    if (here.offset != peeked_from.offset || here.line != peeked_from.line) return false;
    file.go_to(peeked_after);
    line = peeked_text;
    d = peeked;
    return true;
  }

  void went_through(long line, const DataLine& d, std::string_view text) {
    if (line > latest.line && is_marker_line(text, d)) latest = {line, d.holds(-9999)};
  }
};

Notes& notes_of(console::LineSource& file) {
  if (auto* n = dynamic_cast<Notes*>(file.notes.get())) return *n;
  file.notes = std::make_unique<Notes>();
  return static_cast<Notes&>(*file.notes);
}

class Series {
 public:
  Series(const SeriesRecord& rec, std::vector<Year>& room, const ValueBuffer& values)
      : rec_(rec), room_(room), values_(values) {}
  bool empty() const { return size_ == 0; }
  std::int32_t first() const { return first_; }
  std::int32_t next() const { return first_ + static_cast<std::int32_t>(size_); }
  Year* begin() { return room_.data() + lo_; }
  Year* end() { return begin() + size_; }
  std::size_t size() const { return size_; }

  // A year before the series extends it, the years between missing; a year
  // after it is appended, likewise; a year inside it takes the place of a
  // missing ring, and a year that holds a value keeps it. The series starts
  // in the middle of its room, so that it grows either way in place.
  void place(std::int32_t year, Year y) {
    if (size_ == 0) {
      first_ = year;
      lo_ = room_.size() / 2;
      room_[lo_] = y;
      size_ = 1;
    } else if (year >= next()) {
      while (next() < year) push({0.0f, Ring::Gap, y.line});
      push(y);
    } else if (year < first_) {
      const std::size_t before = static_cast<std::size_t>(first_ - year);
      make_room(before, 0);
      lo_ -= before;
      size_ += before;
      for (std::size_t i = 1; i < before; ++i) room_[lo_ + i] = Year{0.0f, Ring::Gap, y.line};
      room_[lo_] = y;
      first_ = year;
    } else {
      Year& here = room_[lo_ + static_cast<std::size_t>(year - first_)];
      if (is_missing(here.ring) && y.ring != Ring::Gap) here = y;
    }
  }

  // The values of a line that goes on where the series ends, when they fit.
  bool append(const DataLine& d, long line) {
    const std::size_t n = static_cast<std::size_t>(d.decade_fields);
    if (size_ == 0 || d.year != next() || size_ + n > static_cast<std::size_t>(values_.limit())) return false;
    make_room(0, n);
    Year* to = begin() + size_;
    for (std::size_t k = 1; k <= n; ++k) to[k - 1] = {d.f[k].stored(), Ring::Value, line};
    size_ += n;
    return true;
  }

  // Missing rings before the first value and after the last are no years of the series.
  void trim() {
    while (size_ > 0 && is_missing(room_[lo_].ring)) {
      ++lo_;
      --size_;
      ++first_;
    }
    while (size_ > 0 && is_missing(room_[lo_ + size_ - 1].ring)) --size_;
  }

 private:
  void push(Year y) {
    make_room(0, 1);
    room_[lo_ + size_++] = y;
  }
  // Room for years before and after the series, within the buffer's limit;
  // an outgrown room is replaced by a larger one with the series in its middle.
  void make_room(std::size_t before, std::size_t after) {
    if (size_ + before + after > static_cast<std::size_t>(values_.limit())) reading::over_capacity(rec_, values_);
    if (lo_ >= before && lo_ + size_ + after <= room_.size()) return;
    std::vector<Year> larger(room_.size() + 2 * (size_ + before + after));
    const std::size_t lo = (larger.size() - size_) / 2;
    std::copy(begin(), end(), larger.begin() + static_cast<std::ptrdiff_t>(lo));
    room_.swap(larger);
    lo_ = lo;
  }
  const SeriesRecord& rec_;
  std::vector<Year>& room_;
  const ValueBuffer& values_;
  std::int32_t first_ = 0;
  std::size_t lo_ = 0;
  std::size_t size_ = 0;
};

// The next data line; none when a compact series, more than a title's worth
// of text, or the end comes first. The file is left where it stands, except
// when only blank lines lead to the end: then it is left at the end, so that
// a tail of blank lines is read once.
std::optional<DataLine> next_data_line(console::LineSource& file, Notes& n) {
  const console::LineSource::Mark here = file.mark();
  std::string& line = n.scratch;
  int text = 0;
  bool to_the_end = true;
  while (read_series_line(file, line, console::LineSource::EmptyLines::Skip)) {
    int L = 0;
    if (reading::passed_over(line, L)) {
      // Only a blank tail may be left behind: text there is read again, to be
      // told of.
      if (line.find_first_not_of(std::string_view(" \0\x1a\t", 4)) != std::string::npos) to_the_end = false;
      continue;
    }
    DataLine d;
    if (parse_line(line, d)) {
      if (text == 0) {
        // Only lines passed over lie before it: reading on takes it as found.
        n.peeked_from = here;
        n.peeked_after = file.mark();
        n.peeked = d;
        n.peeked_text = line;
        n.peeked_valid = true;
      }
      file.go_to(here);
      return d;
    }
    if (reading::starts_compact_series(line, L) || ++text > reading::kMaxTextLines) {
      to_the_end = false;
      break;
    }
  }
  if (!to_the_end || text > 0 || file.read_failed()) file.go_to(here);
  return std::nullopt;
}

// The scale of a series that ended without a marker: that of the nearest
// marker line of the file, looking forward from `from` (the end of the
// series' lines), then back from line `before` (the line of the next
// identifier); no further than kMarkerLook lines either way. The lines
// looked at ahead are remembered, so each line of the file is looked at
// ahead once however many series end near it, and the look back takes the
// last marker line the reading went through. The file is left at `from`.
constexpr long kMarkerLook = 1000;

MarkerLine marker_ahead(console::LineSource& file, Notes& n, const console::LineSource::Mark& from) {
  const long f = from.line;
  if (f < n.ahead_from || f > n.ahead_through || (n.ahead_found.line != 0 && n.ahead_found.line <= f)) {
    n.ahead_from = n.ahead_through = f;
    n.ahead_found = {};
    n.ahead_resume = from;
  }
  if (n.ahead_found.line == 0 && n.ahead_through < f + kMarkerLook) {
    file.go_to(n.ahead_resume);
    std::string line;
    while (read_series_line(file, line, console::LineSource::EmptyLines::Skip)) {
      const long at = file.line_number();
      int L = 0;
      DataLine d;
      if (holds_99(line) && !reading::passed_over(line, L) && parse_line(line, d) && is_marker_line(line, d)) {
        n.ahead_found = {at, d.holds(-9999)};
        break;
      }
      if (at >= f + kMarkerLook) break;
    }
    n.ahead_through = file.line_number();
    n.ahead_resume = file.mark();
    file.go_to(from);
  }
  if (n.ahead_found.line != 0 && n.ahead_found.line <= f + kMarkerLook) return n.ahead_found;
  return {};
}

bool nearest_marker_is_thousandths(console::LineSource& file, Notes& n, const console::LineSource::Mark& from,
                                   long before) {
  if (const MarkerLine ahead = marker_ahead(file, n, from); ahead.line != 0) return ahead.thousandths;
  if (n.latest.line != 0 && n.latest.line < before && n.latest.line >= before - kMarkerLook)
    return n.latest.thousandths;
  return false;
}

// The lines a compact series took, looked at for markers as the reading
// goes through them; the file is left at `to`.
void go_through(console::LineSource& file, Notes& n, const console::LineSource::Mark& from,
                const console::LineSource::Mark& to) {
  file.go_to(from);
  std::string line;
  while (file.line_number() < to.line && read_series_line(file, line, console::LineSource::EmptyLines::Skip)) {
    int L = 0;
    DataLine d;
    if (file.line_number() <= to.line && !reading::passed_over(line, L) && parse_line(line, d))
      n.went_through(file.line_number(), d, line);
  }
  file.go_to(to);
}

// What the fields after each field of a line hold, found in one pass from
// the line's end: a -9999 marker, and a value with a marker after it.
struct LaterFields {
  std::array<bool, 11> thousandths_marker{};
  std::array<bool, 11> value_then_marker{};
  explicit LaterFields(const DataLine& d) {
    bool minus_9999 = false, marker = false, value_marker = false;
    for (int k = d.fields; k >= 1; --k) {
      const Field& f = d.f[static_cast<std::size_t>(k)];
      thousandths_marker[static_cast<std::size_t>(k)] = minus_9999;
      value_then_marker[static_cast<std::size_t>(k)] = value_marker;
      if (f.marker) {
        marker = true;
        minus_9999 = minus_9999 || f.cents == -9999;
      } else if (!f.blank && marker) {
        value_marker = true;
      }
    }
  }
};

// A marker at field k is a missing ring when its line holds a later marker
// with values between, or when the next data line carries the series on at
// goes_on_at, the year where the series' next value belongs.
bool marker_goes_on(const DataLine& d, int k, const LaterFields& later, std::int32_t goes_on_at,
                    console::LineSource& file, Notes& n, std::optional<bool>& next_goes_on) {
  if (later.value_then_marker[static_cast<std::size_t>(k)]) return true;
  if (!next_goes_on) {
    const std::optional<DataLine> next = next_data_line(file, n);
    next_goes_on = next && carries_on(*next, d.id, d.id_cut, goes_on_at);
  }
  return *next_goes_on;
}

enum class End { File, Marker, OtherId };

using Count = MendedTally::Kind;

}  // namespace

SeriesPlace place_of(console::LineSource& file) {
  SeriesPlace p{file.mark()};
  p.whole_series = next_whole_series(file);
  if (const auto* n = dynamic_cast<const Notes*>(file.notes.get())) {
    p.marker_line = n->latest.line;
    p.marker_thousandths = n->latest.thousandths;
  }
  return p;
}

void go_to_place(console::LineSource& file, const SeriesPlace& place) {
  file.go_to(place.mark);
  if (place.whole_series != 0) {
    go_to_whole_series(file, place.whole_series);
    return;
  }
  // Another reader's notes (the XML reader's) are its own to keep.
  if (place.marker_line != 0 || dynamic_cast<const Notes*>(file.notes.get()))
    notes_of(file).latest = {place.marker_line, place.marker_thousandths};
}

void read_measurement(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                      MendedTally* tally) {
  rec.length = 0;
  int text_lines = 0;
  std::string line;
  Notes& notes = notes_of(file);
  for (;;) {
    Series s(rec, notes.years, values);
    bool open = false;
    Identifier id{};
    bool id_cut = false;
    End end = End::File;
    bool thousandths = false;
    console::LineSource::Mark after_last = file.mark();
    Count out_of_order, skipped, pending_text;
    long no_end_marker_line = 0;

    DataLine d;  // every part a line uses is set by its parse
    for (;;) {
      if (!notes.take_peeked(file, line, d)) {
        if (!read_series_line(file, line, console::LineSource::EmptyLines::Skip)) break;
        int L = 0;
        if (reading::passed_over(line, L)) continue;
        if (!parse_line(line, d)) {
          if (reading::starts_compact_series(line, L)) {
            file.back();
            const console::LineSource::Mark compact = file.mark();
            DATR(diag, file, rec, values);
            // The look back for a marker goes through these lines too.
            go_through(file, notes, compact, file.mark());
            return;
          }
          if (++text_lines > reading::kMaxTextLines) diag.fatal(reading::too_much_text());
          if (open) pending_text.add(file.line_number());
          continue;
        }
      }
      const long at = file.line_number();
      if (!open) {
        open = true;
        id = d.id;
        id_cut = d.id_cut;
        rec.id = id_text(d.id);
      } else if (d.id != id && !carries_on(d, id, id_cut, s.next())) {
        // Another identifier ends the series as a marker would, and starts the next one.
        no_end_marker_line = at;
        thousandths = nearest_marker_is_thousandths(file, notes, after_last, at);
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
            notes.went_through(at, d, line);
            after_last = file.mark();
            continue;
          }
          out_of_order.add(at);
        }
      }
      notes.went_through(at, d, line);

      if (!d.marker_seen && d.closing_marker == 0 && (s.empty() || d.year == s.next())) {
        // The common line: its values in order, nothing to judge.
        if (!s.append(d, at))
          for (int k = 1; k <= d.decade_fields; ++k)
            s.place(d.year + k - 1, {d.f[static_cast<std::size_t>(k)].stored(), Ring::Value, at});
        after_last = file.mark();
        continue;
      }

      std::optional<bool> next;  // looked up once, when a marker needs it
      const LaterFields later(d);
      // A line placed before the series' end leaves the series going on at its end.
      const std::int32_t goes_on_at = s.empty() ? d.next_year() : std::max(s.next(), d.next_year());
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
          if (f.cents == 999 && later.thousandths_marker[static_cast<std::size_t>(k)]) {
            s.place(year, {f.stored(), Ring::Thousandths999, at});
          } else if (marker_goes_on(d, k, later, goes_on_at, file, notes, next)) {
            s.place(year, {f.stored(), f.cents == 999 ? Ring::Missing999 : Ring::Missing, at});
            after_marker = true;
          } else {
            end = End::Marker;
            thousandths = f.cents == -9999;
            ended = true;
          }
        } else if (f.blank && after_marker) {
          s.place(year, {0.0f, Ring::Missing, at});
        } else {
          s.place(year, {f.stored(), Ring::Value, at});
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
    for (Year& y : s) {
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
    rec.length = static_cast<std::int32_t>(s.size());
    rec.decimals = thousandths ? 3 : 2;
    Count missing, read_999;
    values.make_room(rec.length);
    int i = 0;
    for (const Year& y : s) {
      float v = is_missing(y.ring) ? 0.0f : y.value;
      // Thousandths: the marker, not the file's code, decides the scale.
      if (thousandths) v = static_cast<float>(static_cast<double>(v) * static_cast<double>(0.1f));
      values[++i] = v;
      if (y.ring == Ring::Missing || y.ring == Ring::Missing999) missing.add(y.line);
      if (y.ring == Ring::Thousandths999) read_999.add(y.line);
    }
    if (tally) {
      Count no_end_marker;
      if (end == End::OtherId) no_end_marker.add(no_end_marker_line);
      tally->add(Mended::MissingRing, missing);
      tally->add(Mended::Thousandths999, read_999);
      tally->add(Mended::NoEndMarker, no_end_marker);
      tally->add(Mended::OutOfOrder, out_of_order);
      tally->add(Mended::SkippedLine, skipped);
    }
    return;
  }
  rec.length = 0;
  reading::no_series(rec);
}

}  // namespace velmar::datafiles
