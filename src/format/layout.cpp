/*
 * Turns a layout text and a list of items into text records. format() takes the layout's parsed
 * form from a cache that lasts as long as the program, then a Writer made for that one call is
 * driven through it by the Walk and fills one record at a time at a moving column. Two shortcuts
 * write tables of plain integers without the walk: one inside Writer, one in integer_records(),
 * which needs no layout text. Both must give the same text as the walk, down to the asterisks of a
 * number too wide for its field.
 */
#include "format/layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace velmar::console {

namespace {

using layout_rules::Kind;
using layout_rules::Node;
using layout_rules::Parsed;

// Parses a layout text once and keeps the result for good, so callers may hold the reference: a
// rehash moves neither the keys nor the Parsed objects.
const Parsed& parsed(std::string_view layout) {
  static std::unordered_map<std::string, std::unique_ptr<Parsed>> cache;
  auto key = std::string(layout);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  // The literals point into the key, which stays where it is.
  it = cache.emplace(std::move(key), nullptr).first;
  try {
    it->second = std::make_unique<Parsed>(layout_rules::parse(it->first));
  } catch (...) {
    // Left in the cache, the entry's null pointer would be dereferenced by the next call with the
    // same layout.
    cache.erase(it);
    throw;
  }
  return *it->second;
}

// format_int(v, width) into record at pos, without building a string.
void put_integer(std::string& record, std::size_t pos, long long v, int width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  const std::size_t len = static_cast<std::size_t>(end - digits), w = static_cast<std::size_t>(width);
  if (record.size() < pos + w) record.resize(pos + w, ' ');
  char* to = record.data() + pos;
  if (len > w) {
    std::fill(to, to + w, '*');
  } else {
    std::fill(to, to + (w - len), ' ');
    std::copy(digits, end, to + (w - len));
  }
}

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

std::string right(std::string s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// What the walk through a layout writes: records of text.
class Writer {
 public:
  explicit Writer(std::span<const Item> items) : items_(items) {}

  Records run(const Parsed& p) {
    if (integer_columns(p)) return std::move(out_);
    layout_rules::Walk<Writer>(*this).run(p);
    // Added even when empty, so the result has at least one line, which on_screen() relies on.
    out_.lines.push_back(std::move(record_));
    return std::move(out_);
  }

  void literal(const Node& n) {
    if (n.literal.find(n.quote) == std::string_view::npos) return put(n.literal);
    std::string text;  // a doubled quote stands for one
    for (std::size_t k = 0; k < n.literal.size(); ++k) {
      text.push_back(n.literal[k]);
      // Steps over the second quote of a pair: don''t is written as don't.
      if (n.literal[k] == n.quote) ++k;
    }
    put(text);
  }
  // Only the column moves; put() fills the gap with blanks if text follows, so a skip at a
  // record's end leaves no trailing blanks.
  void skip(int width) { pos_ += static_cast<std::size_t>(width); }
  // Columns count from 1, so T7 sets pos_ to 6. After a move to the left, new text replaces what
  // stands there.
  void tab(int column) { pos_ = column > 0 ? static_cast<std::size_t>(column - 1) : 0; }
  void end_record() {
    out_.lines.push_back(std::move(record_));
    // A moved-from string has no specified content, so it must be cleared before reuse.
    record_.clear();
    pos_ = 0;
  }
  void keep_open() { out_.keep_open = true; }
  bool items_left() const { return next_ < items_.size(); }
  std::size_t taken() const { return next_; }
  void out_of_items(bool, bool) {}
  void reverting(bool) {}
  void item(const Node& n) {
    // The span does not check its index: items_left() must hold before this is called.
    const Item& it = items_[next_++];
    // The common item, a plain integer, is written in place.
    if (n.kind == Kind::Int && n.extra < 0 && n.width >= 0)
      if (auto* v = std::get_if<long long>(&it)) return put_int(*v, n.width);
    put(convert(n, it));
  }

 private:
  std::span<const Item> items_;
  std::size_t next_ = 0;
  Records out_;
  std::string record_;
  std::size_t pos_ = 0;

  // A list of plain integers in a layout of one group of one integer
  // field, "(nIw)", as the walk writes it, at once: n to a record.
  bool integer_columns(const Parsed& p) {
    if (p.list.size() != 1 || p.list[0].kind != Kind::Group || p.list[0].children.size() != 1) return false;
    const Node& f = p.list[0].children[0];
    if (f.kind != Kind::Int || f.extra >= 0 || f.width < 0 || f.children.size() != 0) return false;
    // Checked before anything is written, so that a list with one other item, a Wide included,
    // still goes whole to the walk.
    for (const Item& it : items_)
      if (!std::holds_alternative<long long>(it)) return false;
    const std::size_t per_record = static_cast<std::size_t>(p.list[0].repeat) * static_cast<std::size_t>(f.repeat);
    if (per_record == 0) return false;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      // The record is ended before the next value, not after the last one: with 8 to a record, 16
      // values give two records and no empty third.
      if (k > 0 && k % per_record == 0) end_record();
      put_int(std::get<long long>(items_[k]), f.width);
    }
    next_ = items_.size();
    out_.lines.push_back(std::move(record_));
    return true;
  }

  void put_int(long long v, int width) {
    put_integer(record_, pos_, v, width);
    pos_ += static_cast<std::size_t>(width);
  }

  void put(std::string_view s) {
    if (record_.size() < pos_ + s.size()) record_.resize(pos_ + s.size(), ' ');
    record_.replace(pos_, s.size(), s);
    pos_ += s.size();
  }

  static std::string convert(const Node& n, const Item& item) {
    switch (n.kind) {
      case Kind::Int: {
        // Reals are rounded with halves away from zero (2.5 gives 3), a Wide may widen the field
        // (width 6 in I4 takes 6 columns), and text gives asterisks.
        long long v = 0;
        if (auto* p = std::get_if<long long>(&item))
          v = *p;
        else if (auto* d = std::get_if<double>(&item))
          v = static_cast<long long>(std::round(*d));
        else if (auto* w = std::get_if<Wide>(&item))
          return format_int(w->value, std::max(n.width, w->width), n.extra);
        else
          return stars(n.width);
        return format_int(v, n.width, n.extra);
      }
      case Kind::Fixed: {
        double v = 0;
        if (auto* d = std::get_if<double>(&item))
          v = *d;
        else if (auto* p = std::get_if<long long>(&item))
          v = static_cast<double>(*p);
        else if (auto* w = std::get_if<Wide>(&item))
          v = static_cast<double>(w->value);
        else
          return stars(n.width);
        return format_fixed(v, n.width, n.extra);
      }
      default: {
        std::string s;
        if (auto* t = std::get_if<std::string>(&item))
          s = *t;
        else if (auto* p = std::get_if<long long>(&item))
          s = std::to_string(*p);
        else if (auto* w = std::get_if<Wide>(&item))
          s = std::to_string(w->value);
        else
          s = std::to_string(std::get<double>(item));
        // A negative width means an A without one: the text takes its own length. Otherwise long
        // text keeps its leftmost characters and short text is set to the right.
        if (n.width < 0) return s;
        std::size_t w = static_cast<std::size_t>(n.width);
        if (s.size() >= w) return s.substr(0, w);
        return std::string(w - s.size(), ' ') + s;
      }
    }
  }
};

}  // namespace

BuiltLayout columns_of_integers(int per_record, int width) {
  return BuiltLayout("(" + std::to_string(per_record) + "I" + std::to_string(width) + ")");
}

Records integer_records(int per_record, int width, std::span<const long long> values) {
  Records out;
  const std::size_t n = static_cast<std::size_t>(std::max(per_record, 1)), w = static_cast<std::size_t>(width);
  out.lines.reserve((values.size() + n - 1) / n + 1);
  // The test for k == 0 gives an empty list one empty record, as Writer does.
  for (std::size_t k = 0; k < values.size() || k == 0; k += n) {
    const std::size_t here = std::min(n, values.size() - k);
    std::string record(here * w, ' ');
    for (std::size_t i = 0; i < here; ++i) {
      // The common value, not negative, digit by digit from the field's end.
      long long v = values[k + i];
      char* end = record.data() + (i + 1) * w;
      std::size_t len = 0;
      if (v >= 0) {
        do {
          // A full field stops the loop with v still above 0, which the test below reads as "did
          // not fit": 123 at width 2 leaves v at 1.
          if (len == w) break;
          end[-1 - static_cast<std::ptrdiff_t>(len++)] = static_cast<char>('0' + v % 10);
          v /= 10;
        } while (v > 0);
      }
      // Negative values and those that did not fit are written again over the whole field, with a
      // sign or asterisks.
      if (v != 0 || values[k + i] < 0) put_integer(record, i * w, values[k + i], width);
    }
    out.lines.push_back(std::move(record));
  }
  return out;
}

Records on_screen(Records log_records) {
  log_records.lines.front().insert(0, 1, ' ');
  return log_records;
}

// The order with on_screen() matters: applied first, this makes the empty record the one that gets
// the leading blank.
Records after_an_empty_record(Records records) {
  records.lines.insert(records.lines.begin(), std::string());
  return records;
}

void malformed_layout(std::string_view what, std::string_view layout) {
  throw std::logic_error("layout: " + std::string(what) + " in " + std::string(layout));
}

std::string format_int(long long value, int width, int min_digits) {
  // Negating as unsigned keeps the smallest long long from overflowing.
  unsigned long long mag =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  // With min_digits 0 a zero has no digits, so its field is all blanks.
  std::string digits = (mag == 0 && min_digits == 0) ? std::string() : std::to_string(mag);
  // Zeros go in before the sign, which does not count as a digit: -7 with min_digits 3 gives -007.
  if (min_digits > 0 && static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  if (value < 0) digits.insert(0, 1, '-');
  return right(digits, width);
}

std::string format_fixed(double value, int width, int decimals) {
  if (std::isnan(value) || std::isinf(value))
    return right(std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf"), width);
  // A negative zero loses its sign, but a small negative value that rounds to zero keeps it:
  // -0.001 with 2 decimals gives -0.00.
  bool negative = std::signbit(value) && value != 0.0;
  double mag = std::fabs(value);
  // Print enough digits for the exact binary value, then round halves away
  // from zero on those exact digits.
  int exp2 = 0;
  std::frexp(mag, &exp2);
  // A double has 53 significant bits, so 53 - exp2 decimals show it exactly; decimals + 1 makes
  // sure that the digit deciding the rounding exists.
  int exact = std::max(decimals + 1, std::min(1100, 53 - exp2));
  std::vector<char> buf(static_cast<std::size_t>(exact) + 400);
  std::snprintf(buf.data(), buf.size(), "%.*f", exact, mag);
  std::string s(buf.data());
  std::size_t point = s.find('.');
  std::string ip = s.substr(0, point);
  std::string fp = s.substr(point + 1);
  // The first dropped digit is enough because nothing was rounded before: 0.125 with 2 decimals
  // gives 0.13, while 2.675, stored slightly below that, gives 2.67.
  bool up = fp[static_cast<std::size_t>(decimals)] >= '5';
  std::string digits = ip + fp.substr(0, static_cast<std::size_t>(decimals));
  if (up) {
    int k = static_cast<int>(digits.size()) - 1;
    for (; k >= 0; --k) {
      if (digits[k] == '9') {
        digits[k] = '0';
      } else {
        ++digits[k];
        break;
      }
    }
    // The carry ran through every digit: 9.96 with 1 decimal goes from 99 to 00 to 100, shown as
    // 10.0.
    if (k < 0) digits.insert(0, 1, '1');
  }
  std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  std::string int_part = digits.substr(0, int_len);
  std::string frac_part = digits.substr(int_len);
  std::string sign = negative ? "-" : "";
  std::string full = sign + int_part + "." + frac_part;
  // The zero before the point is given up only when the field is too narrow: 0.5 with 2 decimals
  // at width 3 gives .50 instead of asterisks.
  if (static_cast<int>(full.size()) > width && int_part == "0" && decimals > 0) full = sign + "." + frac_part;
  return right(full, width);
}

Records format(std::string_view layout, std::span<const Item> items) { return Writer(items).run(parsed(layout)); }

}  // namespace velmar::console
