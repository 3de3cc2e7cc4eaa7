#include "datafiles/compact_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "datafiles/reading.hpp"
#include "files/stop.hpp"
#include "format/fields.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

using console::col;
using console::cols;
using console::LASTNB;
using console::read_int;
using console::read_real;
using reading::no_series;
using reading::over_capacity;

namespace {

constexpr std::string_view kEofUnexpected = ">> Sbr DATR:  EOF unexpected";
constexpr std::string_view kReadError = ">> Sbr DATR:  Read error";

// value x 10^e, formed in double; zero stays zero whatever the exponent.
// The power is formed once for a series, and the whole numbers below
// kTabled once for each exponent, as the same arithmetic gives them.
class Scale {
 public:
  static constexpr int kTabled = 10000;
  explicit Scale(int e) : up_(e >= 0) {
    for (int i = 0; i < std::abs(e) && std::isfinite(p_); ++i) p_ *= 10.0;
    if (e >= -kExponents && e <= kExponents) table_ = table_for(e);
  }
  float operator()(float value) const {
    if (value == 0.0f) return 0.0f;
    return static_cast<float>(up_ ? static_cast<double>(value) * p_ : static_cast<double>(value) / p_);
  }
  // A whole number read from the digits of a field, scaled.
  float whole(int digits) const {
    return table_ && digits < kTabled ? (*table_)[static_cast<std::size_t>(digits)]
                                      : (*this)(static_cast<float>(digits));
  }

 private:
  using Table = std::array<float, kTabled>;
  static constexpr int kExponents = 9;
  const Table* table_for(int e) const {
    static std::array<std::unique_ptr<Table>, 2 * kExponents + 1> tables;
    auto& t = tables[static_cast<std::size_t>(e + kExponents)];
    if (!t) {
      t = std::make_unique<Table>();
      for (int d = 0; d < kTabled; ++d) (*t)[static_cast<std::size_t>(d)] = (*this)(static_cast<float>(d));
    }
    return t.get();
  }
  bool up_;
  double p_ = 1.0;
  const Table* table_ = nullptr;
};

// The common fields of a value line, whole numbers of blanks then at most 7
// digits, straight from the bytes: fields 1, 2, ... while they are whole
// inside the line and of that form, at most count of them, scaled into to.
// Their number; the general field reader takes the line from there. (Seven
// digits convert to float exactly, as the general reader gives them.)
template <int W>
int plain_fields(std::string_view line, int count, const Scale& scaled, float* to) {
  const int whole = std::min(count, static_cast<int>(line.size()) / W);
  const reading::ByteKinds kinds = reading::byte_kinds(line);
  const char* p = line.data();
  if (kinds.whole_numbers<W>(static_cast<unsigned>(whole))) {
    for (int k = 0; k < whole; ++k, p += W) to[k] = scaled.whole(reading::digits_of<W>(p));
    return whole;
  }
  for (int k = 0; k < whole; ++k, p += W) {
    if (!kinds.whole_number(static_cast<unsigned>(k * W), W)) return k;
    to[k] = scaled.whole(reading::digits_of<W>(p));
  }
  return whole;
}

int plain_fields(std::string_view line, int width, int count, const Scale& scaled, float* to) {
  switch (width) {
    case 1: return plain_fields<1>(line, count, scaled, to);
    case 2: return plain_fields<2>(line, count, scaled, to);
    case 3: return plain_fields<3>(line, count, scaled, to);
    case 4: return plain_fields<4>(line, count, scaled, to);
    case 5: return plain_fields<5>(line, count, scaled, to);
    case 6: return plain_fields<6>(line, count, scaled, to);
    case 7: return plain_fields<7>(line, count, scaled, to);
    default: return 0;
  }
}

// "(" count "F" width [".d"] ")", blanks ignored; the count may be left out.
struct ValueFormat {
  int count = 1;
  int width = 1;
  int decimals = 0;
};

std::optional<ValueFormat> parse_format(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ') s.push_back(c);
  std::size_t i = 0;
  auto digits = [&](int& out) {
    std::size_t start = i;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 4) v = v * 10 + (s[i++] - '0');
    out = v;
    return i > start;
  };
  ValueFormat f;
  if (i >= s.size() || s[i++] != '(') return std::nullopt;
  int count = 1;
  if (digits(count)) f.count = count;
  if (i >= s.size() || (s[i] != 'F' && s[i] != 'f')) return std::nullopt;
  ++i;
  if (!digits(f.width)) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(f.decimals)) return std::nullopt;
  }
  if (i >= s.size() || s[i] != ')') return std::nullopt;
  if (f.count < 1 || f.width < 1) return std::nullopt;
  return f;
}

// Reads free-form numbers (separated by blanks, tabs, commas or line ends)
// from text into values[got + 1..wanted], counting them in got; false on a
// token that is not a number.
bool take_free(std::string_view text, ValueBuffer& values, int& got, int wanted) {
  std::size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (got < wanted) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !separator(text[j])) ++j;
    std::string_view token = text.substr(i, j - i);
    i = j;
    float v = 0.0f;
    // Repeat counts and slashes are not numbers of this layout.
    if (token.find_first_of("*/") != std::string_view::npos) return false;
    if (console::read_free_real(token, v) != console::FreeRead::Value) return false;
    values.make_room(got + 1);
    values[++got] = v;
  }
  return true;
}

// Compact header at line (last significant column L). Returns false when the
// line carries no series and the search goes on.
bool compact_series(console::Diagnostics& diag, console::LineSource& file, std::string line, int L, bool older,
                    SeriesRecord& rec, ValueBuffer& values) {
  if (L < 12) return false;
  if (older) {
    std::string replacement = "  0" + cols(line, L - 7, L - 5) + "F" + col(line, L - 2) + ".0)";
    line.replace(static_cast<std::size_t>(L - 12), 11, replacement);
  }
  const std::size_t at1 = line.find('=');
  if (at1 == std::string::npos) return false;
  line[at1] = ' ';
  const std::size_t at2 = line.find('=');
  if (at2 == std::string::npos) return false;
  const int first = static_cast<int>(at1) + 1;
  const int second = static_cast<int>(at2) + 1;
  // No room for the length or the first year: not a header.
  const int year_from = std::max(first + 2, second - 8);
  if (first < 2 || year_from > second - 1) return false;
  const auto length = read_int(console::field(line, std::max(1, first - 8), first - 1));
  if (!length) return false;
  const auto year = read_int(console::field(line, year_from, second - 1));
  if (!year) return false;
  const auto e = read_int(console::field(line, L - 11, L - 9));
  if (!e) return false;

  rec.id = console::fixed(cols(line, second + 3, L - 11), 8);
  rec.first_year = *year;
  rec.length = *length;
  if (*length <= 0) {
    no_series(rec);
    return true;
  }
  if (*length > values.limit()) over_capacity(rec, values);

  const int n = *length;
  int got = 0;
  // The scale belongs to every value read, even when the series is cut short.
  const Scale scaled(*e);
  if (const auto fmt = parse_format(cols(line, L - 8, L - 1))) {
    std::string vline;
    bool failed = false;
    while (got < n && !failed) {
      if (!read_series_line(file, vline)) {
        diag.line(kEofUnexpected);
        break;
      }
      const int here = std::min(fmt->count, n - got);
      values.make_room(got + here);
      int k = fmt->decimals == 0 ? plain_fields(vline, fmt->width, here, scaled, values.data() + got) : 0;
      got += k;
      for (; k < here; ++k) {
        const int c0 = 1 + k * fmt->width;
        const auto v = read_real(console::field(vline, c0, c0 + fmt->width - 1), fmt->decimals);
        if (!v) {
          diag.line(kReadError);
          failed = true;
          break;
        }
        values[++got] = scaled(*v);
      }
    }
  } else {
    diag.line(kReadError);
  }
  values.make_room(n);
  for (int i = got + 1; i <= n; ++i) values[i] = 0.0f;
  return true;
}

// Free-form header "|" id(2-9) length(10-17) first year(18-25), values after
// column 25. Returns false when the line is passed over.
bool free_series(console::Diagnostics& diag, console::LineSource& file, const std::string& line, SeriesRecord& rec,
                 ValueBuffer& values) {
  const auto length = read_int(console::field(line, 10, 17));
  const auto year = read_int(console::field(line, 18, 25));
  if (!length || !year) return false;
  rec.id = cols(line, 2, 9);
  if (*length <= 0) return false;
  rec.first_year = *year;
  rec.length = *length;
  if (*length > values.limit()) over_capacity(rec, values);

  const int n = *length;
  int got = 0;
  std::string text = line.size() > 25 ? line.substr(25) : std::string();
  for (;;) {
    if (!take_free(text, values, got, n)) {
      diag.line(kReadError);
      break;
    }
    if (got >= n) break;
    if (!read_series_line(file, text)) {
      diag.line(kEofUnexpected);
      break;
    }
  }
  values.make_room(n);
  for (int i = got + 1; i <= n; ++i) values[i] = 0.0f;
  return true;
}

}  // namespace

void DATR(console::Diagnostics& diag, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values) {
  rec.length = 0;
  std::string line;
  for (;;) {
    if (!read_series_line(file, line, console::LineSource::EmptyLines::Skip)) {
      rec.length = 0;
      no_series(rec);
      return;
    }
    const int L = LASTNB(line);
    if (L <= 1) continue;
    const char last = line[L - 1];
    if (last == '~') {
      if (compact_series(diag, file, line, L, false, rec, values)) return;
    } else if (line[0] == '|') {
      if (free_series(diag, file, line, rec, values)) return;
    } else if (last == '@') {
      if (compact_series(diag, file, line, L, true, rec, values)) return;
    }
    rec.length = 0;
  }
}

}  // namespace velmar::datafiles
