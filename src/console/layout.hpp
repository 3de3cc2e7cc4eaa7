// The record layout writer. Every record the program writes to the screen,
// the log or a data file is built here from a layout in the notation the
// program's documents use, e.g.  "/, 'Time span', I6, ' to', 2I6"  or
// "(8(I4, I5))".  Supported: Iw, Iw.m, Fw.d, A, Aw, nX, Tn, quoted
// literals, /, repeat counts on items and groups, reversion to the last
// top-level group while items remain, and a closing $ (no record end).
#pragma once
#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velmar::console {

using Item = std::variant<long long, double, std::string>;

struct Records {
  std::vector<std::string> lines;
  bool keep_open = false;  // the layout ended in $: no record end after the last
};

Records format(std::string_view layout, std::span<const Item> items);

template <class T>
Item to_item(const T& value) {
  if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<long long>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(value);
  } else {
    return std::string(std::string_view(value));
  }
}

template <class... Ts>
std::vector<Item> items(const Ts&... values) {
  return std::vector<Item>{to_item(values)...};
}

// Where records go: the screen driver, or a disk file (CR LF after each).
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void put(const Records& records) = 0;
};

inline void write_list(RecordSink& sink, std::string_view layout, std::span<const Item> list) {
  sink.put(format(layout, list));
}

template <class... Ts>
void write(RecordSink& sink, std::string_view layout, const Ts&... values) {
  std::vector<Item> list = items(values...);
  sink.put(format(layout, list));
}

// Single-item formatting, for places that build a line by hand.
std::string format_int(long long value, int width, int min_digits = -1);
std::string format_fixed(double value, int width, int decimals);

}  // namespace velmar::console
