/*
 * Renders data items as text records under a Fortran-style layout string. Parser turns the string
 * into a tree of nodes, which parsed() caches under the layout text, so a repeated layout is
 * parsed once. Writer then walks the tree, taking items in order and starting again from the last
 * top-level group while items remain. Numbers go through format_int and format_fixed, which fill
 * the field with asterisks when the value does not fit.
 */
#include "console/layout.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace velmar::console {

namespace {

enum class Kind { Literal, Skip, Tab, Slash, Dollar, Int, Fixed, Text, Group };

// For Skip, width is the number of columns; for Tab it is the target column. Thus 3X is one node
// of width 3, not three repeats.
struct Node {
  Kind kind;
  int repeat = 1;
  int width = -1;  // -1: none given
  int extra = -1;  // .m of Iw.m, .d of Fw.d
  std::string literal;
  std::vector<Node> children;
};

// Recursive descent: parse_list and parse_item call each other for nested groups and share the
// cursor i_. The text is only viewed, so it must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::vector<Node> parse_all() {
    std::vector<Node> list = parse_list();
    skip_space();
    // parse_list also stops at a ')', so text left over here means one that no group opened.
    if (i_ != s_.size()) fail("unexpected ')'");
    return list;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;

  [[noreturn]] void fail(const char* what) const {
    throw std::logic_error(std::string("layout: ") + what + " in " + std::string(s_));
  }
  // Commas count as blanks, so "1X,A" and "1X A" parse alike.
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == ',')) ++i_;
  }
  bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  // Gives 0 when no digit follows; callers that require a width test digit() first.
  int number() {
    int n = 0;
    while (digit()) n = n * 10 + (s_[i_++] - '0');
    return n;
  }

  std::vector<Node> parse_list() {
    std::vector<Node> list;
    for (;;) {
      skip_space();
      if (i_ >= s_.size() || s_[i_] == ')') return list;
      list.push_back(parse_item());
    }
  }

  Node parse_item() {
    // -1 keeps "no count written" apart from a written 0.
    int repeat = -1;
    if (digit()) repeat = number();
    if (i_ >= s_.size()) fail("number without an item");
    char c = s_[i_];
    Node n{};
    if (c == '(') {
      ++i_;
      n.kind = Kind::Group;
      n.children = parse_list();
      if (i_ >= s_.size() || s_[i_] != ')') fail("missing ')'");
      ++i_;
      n.repeat = repeat < 0 ? 1 : repeat;
      return n;
    }
    if (c == '\'' || c == '"') {
      char q = c;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) fail("unterminated literal");
        if (s_[i_] == q) {
          // A doubled quote stands for one: 'don''t' yields don't.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
            n.literal.push_back(q);
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        n.literal.push_back(s_[i_++]);
      }
      n.kind = Kind::Literal;
      if (repeat > 1) {  // 70(' ') is a group; 3'ab' is accepted the same way
        // The writer ignores repeat on a literal, so the count has to sit on a group around it.
        Node g{};
        g.kind = Kind::Group;
        g.repeat = repeat;
        g.children.push_back(n);
        return g;
      }
      return n;
    }
    ++i_;
    switch (c) {
      case 'X':
      case 'x':
        n.kind = Kind::Skip;
        n.width = repeat < 0 ? 1 : repeat;
        return n;
      case 'T':
      case 't':
        n.kind = Kind::Tab;
        if (!digit()) fail("T without a column");
        n.width = number();
        return n;
      case '/':
        n.kind = Kind::Slash;
        n.repeat = repeat < 0 ? 1 : repeat;
        return n;
      case '$': n.kind = Kind::Dollar; return n;
      case 'I':
      case 'i':
        n.kind = Kind::Int;
        if (!digit()) fail("I without a width");
        n.width = number();
        if (i_ < s_.size() && s_[i_] == '.') {
          ++i_;
          n.extra = number();
        }
        break;
      case 'F':
      case 'f':
        n.kind = Kind::Fixed;
        if (!digit()) fail("F without a width");
        n.width = number();
        // Decimals are compulsory because format_fixed uses extra as an index and cannot take the
        // -1 of "none given".
        if (i_ >= s_.size() || s_[i_] != '.') fail("F without decimals");
        ++i_;
        n.extra = number();
        break;
      case 'A':
      case 'a':
        n.kind = Kind::Text;
        if (digit()) n.width = number();
        break;
      default: fail("unknown item");
    }
    n.repeat = repeat < 0 ? 1 : repeat;
    return n;
  }
};

struct Parsed {
  std::vector<Node> list;
  std::size_t reversion = 0;  // index of the last top-level group
};

// Entries are never removed, so the reference stays good as long as the cache. A malformed layout
// throws before anything is stored.
const Parsed& parsed(std::string_view layout) {
  static std::unordered_map<std::string, std::unique_ptr<Parsed>> cache;
  auto key = std::string(layout);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  auto p = std::make_unique<Parsed>();
  p->list = Parser(layout).parse_all();
  // A layout given as one parenthesised group, such as "(10I7)", is that group.
  for (std::size_t k = 0; k < p->list.size(); ++k)
    if (p->list[k].kind == Kind::Group) p->reversion = k;
  return *cache.emplace(key, std::move(p)).first->second;
}

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Right-justifies in the field; text too long becomes all asterisks, so "1234" in width 3 gives
// "***".
std::string right(std::string s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

class Writer {
 public:
  Writer(std::span<const Item> items) : items_(items) {}

  // With "(10I7)" and 12 items the first pass fills one record with ten, the second takes two and
  // stops, giving two records. The last record is added even when empty, so the result has at
  // least one.
  Records run(const Parsed& p) {
    std::size_t start = 0;
    for (;;) {
      std::size_t before = next_;
      if (!exec_list(p.list, start)) break;  // stopped for want of items
      // Tested before reverting, so items that run out exactly at the layout's end leave no extra
      // empty record.
      if (next_ >= items_.size()) break;
      // Without this a layout such as "'abc'" given an item would loop for ever.
      if (next_ == before) break;  // no item is ever taken: nothing to revert to
      end_record();
      start = p.reversion;
    }
    out_.lines.push_back(std::move(record_));
    return std::move(out_);
  }

 private:
  std::span<const Item> items_;
  std::size_t next_ = 0;
  Records out_;
  std::string record_;
  std::size_t pos_ = 0;

  void end_record() {
    out_.lines.push_back(std::move(record_));
    record_.clear();
    pos_ = 0;
  }

  // Skips and tabs only move pos_; the blanks appear here once text follows, so a trailing X adds
  // nothing. Text after a backward tab overwrites: 'abc', T2, 'x' gives "axc".
  void put(std::string_view s) {
    if (record_.size() < pos_ + s.size()) record_.resize(pos_ + s.size(), ' ');
    record_.replace(pos_, s.size(), s);
    pos_ += s.size();
  }

  // Returns false when a data item was wanted and none was left.
  bool exec_list(const std::vector<Node>& list, std::size_t start = 0) {
    for (std::size_t k = start; k < list.size(); ++k)
      if (!exec(list[k])) return false;
    return true;
  }

  bool exec(const Node& n) {
    switch (n.kind) {
      case Kind::Literal: put(n.literal); return true;
      case Kind::Skip: pos_ += static_cast<std::size_t>(n.width); return true;
      // Columns count from 1, so T17 sets pos_ to 16.
      case Kind::Tab: pos_ = n.width > 0 ? static_cast<std::size_t>(n.width - 1) : 0; return true;
      case Kind::Slash:
        for (int r = 0; r < n.repeat; ++r) end_record();
        return true;
      // A flag for the whole result, wherever the $ stands in the layout.
      case Kind::Dollar: out_.keep_open = true; return true;
      case Kind::Group:
        for (int r = 0; r < n.repeat; ++r)
          if (!exec_list(n.children)) return false;
        return true;
      default:
        for (int r = 0; r < n.repeat; ++r) {
          // Text before the missing item is already written: "I3, ' km', I3" with only 5 gives "
          // 5 km".
          if (next_ >= items_.size()) return false;
          put(convert(n, items_[next_++]));
        }
        return true;
    }
  }

  static std::string convert(const Node& n, const Item& item) {
    switch (n.kind) {
      case Kind::Int: {
        long long v = 0;
        if (auto* p = std::get_if<long long>(&item))
          v = *p;
        else if (auto* d = std::get_if<double>(&item))
          v = static_cast<long long>(std::round(*d));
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
        else
          s = std::to_string(std::get<double>(item));
        if (n.width < 0) return s;
        std::size_t w = static_cast<std::size_t>(n.width);
        // Long text keeps its left part, short text is padded on the left: A3 turns "abcde" into
        // "abc" and "x" into "  x".
        if (s.size() >= w) return s.substr(0, w);
        return std::string(w - s.size(), ' ') + s;
      }
    }
  }
};

}  // namespace

std::string format_int(long long value, int width, int min_digits) {
  // Negating as unsigned keeps the most negative value from overflowing.
  unsigned long long mag =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  // With a minimum of 0 digits, zero prints as an all-blank field.
  std::string digits = (mag == 0 && min_digits == 0) ? std::string() : std::to_string(mag);
  if (min_digits > 0 && static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  // The sign goes on after the zero fill and is not counted as a digit: -5 under I6.3 gives "
  // -005".
  if (value < 0) digits.insert(0, 1, '-');
  return right(digits, width);
}

std::string format_fixed(double value, int width, int decimals) {
  if (std::isnan(value) || std::isinf(value))
    return right(std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf"), width);
  // Negative zero loses its sign, but a small negative value keeps it: -0.04 under F5.1 gives "
  // -0.0".
  bool negative = std::signbit(value) && value != 0.0;
  double mag = std::fabs(value);
  // Print enough digits for the exact binary value, then round halves away
  // from zero on those exact digits.
  int exp2 = 0;
  std::frexp(mag, &exp2);
  // A double's lowest bit is worth 2^(exp2-53), so 53-exp2 decimals show it exactly; decimals + 1
  // ensures the deciding digit exists. Thus 0.125 to two decimals gives 0.13, while 2.675, stored
  // slightly lower, gives 2.67.
  int exact = std::max(decimals + 1, std::min(1100, 53 - exp2));
  // The extra 400 covers the up to 309 integer digits, the point and the terminator.
  std::vector<char> buf(static_cast<std::size_t>(exact) + 400);
  std::snprintf(buf.data(), buf.size(), "%.*f", exact, mag);
  std::string s(buf.data());
  std::size_t point = s.find('.');
  std::string ip = s.substr(0, point);
  std::string fp = s.substr(point + 1);
  bool up = fp[static_cast<std::size_t>(decimals)] >= '5';
  // Joined without the point so that a carry can run into the integer part: 9.96 to one decimal
  // goes from "99" to "100", then 10.0.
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
    if (k < 0) digits.insert(0, 1, '1');
  }
  // Counted from the right after rounding, since a carry may have added a digit.
  std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  std::string int_part = digits.substr(0, int_len);
  std::string frac_part = digits.substr(int_len);
  std::string sign = negative ? "-" : "";
  std::string full = sign + int_part + "." + frac_part;
  // The leading zero goes only when the field is too narrow: 0.5 is "0.5" under F3.1 and ".5"
  // under F2.1.
  if (static_cast<int>(full.size()) > width && int_part == "0" && decimals > 0) full = sign + "." + frac_part;
  return right(full, width);
}

// A malformed layout throws std::logic_error before any item is converted.
Records format(std::string_view layout, std::span<const Item> items) { return Writer(items).run(parsed(layout)); }

}  // namespace velmar::console
