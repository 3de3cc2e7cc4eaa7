// Pieces the series readers share.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "datafiles/series.hpp"
#include "files/stop.hpp"
#include "format/text.hpp"

namespace velmar::datafiles::reading {

// Text lines TRRW passes over before a series, and what it says past them.
inline constexpr int kMaxTextLines = 20;
inline std::string too_much_text() { return ">> Sbr TRRW: Text over " + std::to_string(kMaxTextLines) + " lines"; }

// One bit per byte of a line of a series file (at most kLineWidth bytes):
// blanks, and digits, bytes 0-63 in the first word and the rest in the
// second. Fields are checked many at a time from these, not byte by byte.
struct ByteKinds {
  std::uint64_t blanks[2] = {0, 0}, digits[2] = {0, 0};
  // The w bits of byte from on.
  static std::uint64_t bits(const std::uint64_t (&kind)[2], unsigned from, unsigned w) {
    const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
    if (from >= 64) return (kind[1] >> (from - 64)) & mask;
    if (from + w <= 64) return (kind[0] >> from) & mask;
    return ((kind[0] >> from) | (kind[1] << (64 - from))) & mask;
  }
  // Fields 0..n-1 of W bytes each from byte 0 are all blanks then digits,
  // checked together: every byte a blank or a digit, and no blank after a
  // digit inside a field. An all-blank field passes: it reads 0, as the
  // general field reader gives it.
  template <unsigned W>
  bool whole_numbers(unsigned n) const {
    static constexpr std::array<std::uint64_t, 2> kLast = [] {
      std::array<std::uint64_t, 2> m{0, 0};
      for (unsigned i = W - 1; i < 128; i += W) m[i / 64] |= std::uint64_t{1} << (i % 64);
      return m;
    }();
    const unsigned bytes = n * W;
    const std::uint64_t range[2] = {bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1,
                                    bytes <= 64 ? 0 : (std::uint64_t{1} << (bytes - 64)) - 1};
    const std::uint64_t blank_next[2] = {(blanks[0] >> 1) | (blanks[1] << 63), blanks[1] >> 1};
    for (int i = 0; i < 2; ++i) {
      const std::uint64_t last = kLast[static_cast<std::size_t>(i)] & range[i];
      if (((blanks[i] | digits[i]) & range[i]) != range[i] || (digits[i] & blank_next[i] & range[i] & ~last) != 0)
        return false;
    }
    return true;
  }
  // Bytes from..from+w-1 (from 0) are blanks then digits: at least one
  // digit, unless an all-blank field may be.
  bool whole_number(unsigned from, unsigned w, bool may_be_blank = false) const {
    const std::uint64_t all = (std::uint64_t{1} << w) - 1;
    const std::uint64_t b = bits(blanks, from, w), d = bits(digits, from, w);
    return (b | d) == all && (d != 0 || may_be_blank) && ((d << 1) & b) == 0;
  }
};

// The digits of a field that whole_number accepted (a blank is 0x20: 0).
template <int W>
int digits_of(const char* p) {
  int v = 0;
  for (int i = 0; i < W; ++i) v = v * 10 + (p[i] & 0x0F);
  return v;
}

inline ByteKinds byte_kinds(std::string_view line) {
  ByteKinds kinds;
  static_assert(kLineWidth % 16 == 0 && kLineWidth <= 128);
#if defined(__SSE2__)
  alignas(16) char bytes[kLineWidth];
  std::memset(bytes, 0, sizeof bytes);
  std::memcpy(bytes, line.data(), std::min<std::size_t>(line.size(), kLineWidth));
  for (int i = 0; i < kLineWidth; i += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const int word = i / 64, at = i % 64;
    kinds.blanks[word] |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank))) << at;
    kinds.digits[word] |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(digit))) << at;
  }
#else
  const std::size_t n = std::min<std::size_t>(line.size(), kLineWidth);
  for (std::size_t i = 0; i < n; ++i) {
    kinds.blanks[i / 64] |= static_cast<std::uint64_t>(line[i] == ' ') << (i % 64);
    kinds.digits[i / 64] |= static_cast<std::uint64_t>(line[i] >= '0' && line[i] <= '9') << (i % 64);
  }
#endif
  return kinds;
}

// A line too short to be a data line, or a 14-column line that is not an
// index end marker: the decade readers pass it over without a word. L is
// set to the line's last significant column.
inline bool passed_over(std::string& line, int& L) {
  L = console::LASTNB(line);
  return L <= 8 || (L == 14 && console::cols(line, 11, 14) != "9990");
}

// A line that is not a decade line but opens a compact series (L as above).
inline bool starts_compact_series(const std::string& line, int L) { return line[L - 1] == '~' || line[0] == '|'; }

// A read that delivers no series must not show the previous one.
inline void no_series(SeriesRecord& rec) {
  rec.id = std::string(8, ' ');
  rec.first_year = 0;
}

// What the dialogue adds to a message about a file beyond its capacities.
inline constexpr const char* kTakeItWhole = "; velmar select takes the file whole";

// A series beyond the value buffer's limit: the run stops. The dialogue
// adds kTakeItWhole to the message.
struct OverCapacity : console::Stop {
  using Stop::Stop;
};

[[noreturn]] inline void over_capacity(const SeriesRecord& rec, const ValueBuffer& values) {
  throw OverCapacity{" >> Series " + console::trimmed(rec.id) + " has more than " + std::to_string(values.limit()) +
                     " values, the capacity of the program"};
}

// Room for value n of rec, or the stop at the capacity.
inline void room_for(int n, const SeriesRecord& rec, ValueBuffer& values) {
  if (!values.make_room(n)) over_capacity(rec, values);
}

// Years left in the decade of year: decades run ..0 to ..9, or ...-10 to ...-1.
inline int years_left(std::int32_t year) {
  if (year >= 0) return 10 - year % 10;
  const int r = -(year % 10);
  return r == 0 ? 10 : r;
}

}  // namespace velmar::datafiles::reading
