#include "format/fields.hpp"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace velmar::console {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional sign; an empty text means zero when allow_empty.
// A sign needs digits after it.
std::optional<std::int32_t> parse_int(std::string_view s, bool allow_empty) {
  if (s.empty()) return allow_empty ? std::optional<std::int32_t>(0) : std::nullopt;
  std::size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// [sign] digits [. digits] [exponent]; the exponent (replies only) is E or D
// with an optional sign, or a bare sign. implied applies when no point is
// written.
std::optional<float> parse_real(std::string_view s, int implied, bool allow_empty, bool allow_exponent) {
  std::size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text.push_back('-');
    ++i;
  }
  std::size_t mant_digits = 0;
  bool point = false;
  std::string mant;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (is_digit(c)) {
      mant.push_back(c);
      ++mant_digits;
    } else if (c == '.' && !point) {
      point = true;
      mant.push_back('.');
    } else {
      break;
    }
  }
  if (mant_digits == 0) {
    if (s.empty() && allow_empty) return 0.0f;
    return std::nullopt;
  }
  long long exp = 0;
  if (i < s.size()) {
    if (!allow_exponent) return std::nullopt;
    char c = s[i];
    std::string_view rest;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      rest = s.substr(i + 1);
    } else if (c == '+' || c == '-') {
      rest = s.substr(i);
    } else {
      return std::nullopt;
    }
    auto e = parse_int(rest, false);
    if (!e) return std::nullopt;
    exp = *e;
  }
  if (!point) exp -= implied;
  if (exp > 100000 || exp < -100000) return std::nullopt;
  text += mant;
  text += 'e';
  text += std::to_string(exp);
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string without_blanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ') s.push_back(c);
  return s;
}

// Locates the first free-format value; returns Null/NoValue or the token.
FreeRead first_token(std::string_view text, std::string_view& token) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return FreeRead::NoValue;
  if (text[i] == '/' || text[i] == ',') return FreeRead::Null;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',' && text[j] != '/') ++j;
  token = text.substr(i, j - i);
  // r*c: a repeat count, then the value (or nothing: a null value)
  std::size_t star = token.find('*');
  if (star != std::string_view::npos) {
    std::string_view r = token.substr(0, star);
    auto count = parse_int(r, false);
    if (r.empty() || r[0] == '+' || r[0] == '-' || !count || *count < 1) return FreeRead::Bad;
    token = token.substr(star + 1);
    if (token.empty()) return FreeRead::Null;
  }
  return FreeRead::Value;
}

// The common field: blanks, an optional sign, at most 15 digits, nothing
// else. Returns false for anything else, which the general reader takes.
bool plain_digits(std::string_view field, bool& negative, std::uint64_t& digits, int& count) {
  negative = false;
  digits = 0;
  count = 0;
  bool sign_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    } else if ((c == '-' || c == '+') && !sign_seen && count == 0) {
      sign_seen = true;
      negative = c == '-';
    } else {
      return false;
    }
  }
  return true;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits / 10^decimals rounded once to the nearest float, or nullopt when
// rounding through double could differ from that (the quotient lies exactly
// halfway between two floats).
std::optional<float> nearest_float(std::uint64_t digits, int decimals) {
  if (decimals < 0 || decimals > 22) return std::nullopt;
  // Both operands are exact doubles, so the quotient is the double nearest
  // the true value; no double lies between the two.
  // (Dividing by 1 changes nothing, and a division is the slowest step.)
  const double q = decimals == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowersOfTen[decimals];
  // A normal float midpoint has exactly the bit after the float's 24 set
  // among the 29 bits a double carries beyond them.
  if (q != 0.0 && (q < 1e-37 || q > 1e38)) return std::nullopt;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
  if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return std::nullopt;
  return static_cast<float>(q);
}

}  // namespace

std::optional<std::int32_t> read_int(std::string_view field) {
  bool negative = false;
  std::uint64_t digits = 0;
  int count = 0;
  if (plain_digits(field, negative, digits, count) && count > 0) {
    if (digits > (negative ? 2147483648ULL : 2147483647ULL)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits));
  }
  return parse_int(without_blanks(field), true);
}

std::optional<float> read_real(std::string_view field, int implied_decimals) {
  bool negative = false;
  std::uint64_t digits = 0;
  int count = 0;
  if (plain_digits(field, negative, digits, count) && count > 0) {
    if (auto f = nearest_float(digits, implied_decimals)) return negative ? -*f : *f;
  }
  return parse_real(without_blanks(field), implied_decimals, true, false);
}

FreeRead read_free_int(std::string_view text, std::int32_t& value) {
  std::string_view token;
  FreeRead r = first_token(text, token);
  if (r != FreeRead::Value) return r;
  auto v = parse_int(token, false);
  if (!v) return FreeRead::Bad;
  value = *v;
  return FreeRead::Value;
}

FreeRead read_free_real(std::string_view text, float& value) {
  std::string_view token;
  FreeRead r = first_token(text, token);
  if (r != FreeRead::Value) return r;
  auto v = parse_real(token, 0, false, true);
  if (!v) return FreeRead::Bad;
  value = *v;
  return FreeRead::Value;
}

}  // namespace velmar::console
