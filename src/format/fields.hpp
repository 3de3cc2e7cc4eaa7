// Reading numbers: the fixed-field reader (columns of a data line or a
// report line) and the free-format reader of a reply's first value.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace velmar::console {

// An integer field: blanks anywhere are ignored, an all-blank field is 0,
// a sign may precede the digits. Anything else, or a value outside 32 bits,
// cannot be read.
std::optional<std::int32_t> read_int(std::string_view field);

// A real field with `implied_decimals` implied decimals: the digits are
// divided by 10^implied_decimals unless a decimal point is written. Blanks
// are ignored, an all-blank field is 0, a sign may precede the digits;
// anything else (an exponent, a sign alone) cannot be read.
std::optional<float> read_real(std::string_view field, int implied_decimals = 0);

// A number that is the whole of a text, as the cells and values of layouts
// without fixed columns are written: one '+' may stand before it (a '-' is
// its own); no blanks, nothing after it; a real is finite. Out of the
// type's range it cannot be read.
template <class Number>
std::optional<Number> number_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<Number>)
    if (!std::isfinite(v)) return std::nullopt;
  return v;
}

enum class FreeRead {
  Value,    // a value was read
  Null,     // the read succeeded without a value (slash or comma first): keep the old one
  NoValue,  // nothing but blanks: the read meets the end of the input
  Bad,      // not a number of the requested kind
};

// The first value of a reply, as free-format input: leading blanks are
// skipped, the value ends at a blank, a comma, a slash or the end.
FreeRead read_free_int(std::string_view text, std::int32_t& value);
FreeRead read_free_real(std::string_view text, float& value);

}  // namespace velmar::console
