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

#include "format/layout_rules.hpp"

namespace velmar::console {

// An integer whose I field is at least width columns wide: a figure of a run
// beyond the specified capacities widens its field rather than fill it with
// asterisks or join the figure before it.
struct Wide {
  long long value = 0;
  int width = 0;
};

using Item = std::variant<long long, double, std::string, Wide>;

struct Records {
  std::vector<std::string> lines;
  bool keep_open = false;  // the layout ended in $: no record end after the last
};

Records format(std::string_view layout, std::span<const Item> items);

template <class T>
Item to_item(const T& value) {
  if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_same_v<T, Wide>) {
    return value;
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

// A layout built while the program runs, only from typed pieces by the
// functions below, so that it cannot be malformed.
class BuiltLayout {
 public:
  std::string_view text() const { return text_; }

 private:
  explicit BuiltLayout(std::string text) : text_(std::move(text)) {}
  friend BuiltLayout columns_of_integers(int per_record, int width);
  std::string text_;
};

// "(nIw)": integers of width w, n to a record, as many records as needed.
BuiltLayout columns_of_integers(int per_record, int width);
// The records columns_of_integers(per_record, width) gives these values, built
// at once (the new file's value lines).
Records integer_records(int per_record, int width, std::span<const long long> values);

// A layout literal checked when the program is compiled: a malformed one,
// or one whose items do not fit the values given with it (text for I or
// F, a number for A, too few values), does not build.
template <class... Ts>
class LayoutOf {
 public:
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval LayoutOf(const S& text) : text_(text) { layout_rules::check<Ts...>(text_); }
  LayoutOf(const BuiltLayout& layout) : text_(layout.text()) {}
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// A layout literal for a list of items known only at run time: its syntax
// is checked when the program is compiled.
class ListLayout {
 public:
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval ListLayout(const S& text) : text_(text) { (void)layout_rules::parse(text_); }
  ListLayout(const BuiltLayout& layout) : text_(layout.text()) {}
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

inline void write_list(RecordSink& sink, ListLayout layout, std::span<const Item> list) {
  sink.put(format(layout.text(), list));
}

template <class... Ts>
void write(RecordSink& sink, LayoutOf<std::type_identity_t<Ts>...> layout, const Ts&... values) {
  std::vector<Item> list = items(values...);
  sink.put(format(layout.text(), list));
}

// The records of a checked layout, to be put on more than one sink.
template <class... Ts>
Records records(LayoutOf<std::type_identity_t<Ts>...> layout, const Ts&... values) {
  std::vector<Item> list = items(values...);
  return format(layout.text(), list);
}

// The log's record is the screen's without the leading blank: the screen's
// twin of records written to the log, the blank put before the first.
// (Columns given by T are not shifted by it: twins use none.)
Records on_screen(Records log_records);

// The same records with an empty one before them (a log's "/, " that the
// screen's twin does without).
Records after_an_empty_record(Records records);

// Single-item formatting, for places that build a line by hand.
std::string format_int(long long value, int width, int min_digits = -1);
std::string format_fixed(double value, int width, int decimals);

}  // namespace velmar::console
