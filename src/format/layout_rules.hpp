// The grammar of a record layout and the walk through it, usable both when
// the program is compiled (a layout literal is checked against the items
// given with it) and when it runs (the writer follows the same walk).
#pragma once
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmar::console {

// Not constexpr: reached while compiling, it stops the build at the layout
// at fault; at run time it throws std::logic_error.
[[noreturn]] void malformed_layout(std::string_view what, std::string_view layout);

namespace layout_rules {

enum class Kind { Literal, Skip, Tab, Slash, Dollar, Int, Fixed, Text, Group };

struct Node {
  Kind kind = Kind::Literal;
  int repeat = 1;
  int width = -1;  // -1: none given
  int extra = -1;  // .m of Iw.m, .d of Fw.d
  // A quoted literal as written, its quote doubled inside (no std::string:
  // some compilers cannot build one while compiling).
  std::string_view literal;
  char quote = 0;
  std::vector<Node> children;
};

struct Parsed {
  std::vector<Node> list;
  std::size_t reversion = 0;  // index of the last top-level group
};

class Parser {
 public:
  constexpr explicit Parser(std::string_view text) : s_(text) {}

  constexpr std::vector<Node> parse_all() {
    std::vector<Node> list = parse_list();
    skip_space();
    if (i_ != s_.size()) fail("unexpected ')'");
    return list;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;

  // Never returns: at run time malformed_layout throws, and while compiling
  // the throw stops the build at the layout at fault.
  constexpr void fail(const char* what) const {
    if (!std::is_constant_evaluated()) malformed_layout(what, s_);
    if (what) throw what;
  }
  constexpr void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == ',')) ++i_;
  }
  constexpr bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  constexpr int number() {
    int n = 0;
    while (digit()) n = n * 10 + (s_[i_++] - '0');
    return n;
  }

  constexpr std::vector<Node> parse_list() {
    std::vector<Node> list;
    for (;;) {
      skip_space();
      if (i_ >= s_.size() || s_[i_] == ')') return list;
      list.push_back(parse_item());
    }
  }

  constexpr Node parse_item() {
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
      const char q = c;
      const std::size_t from = ++i_;
      for (;;) {
        if (i_ >= s_.size()) fail("unterminated literal");
        if (s_[i_] == q) {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
            i_ += 2;
            continue;
          }
          break;
        }
        ++i_;
      }
      n.literal = s_.substr(from, i_ - from);
      n.quote = q;
      ++i_;
      n.kind = Kind::Literal;
      if (repeat > 1) {  // 70(' ') is a group; 3'ab' is accepted the same way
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

constexpr Parsed parse(std::string_view layout) {
  Parsed p;
  p.list = Parser(layout).parse_all();
  // A layout given as one parenthesised group, such as "(10I7)", is that group.
  for (std::size_t k = 0; k < p.list.size(); ++k)
    if (p.list[k].kind == Kind::Group) p.reversion = k;
  return p;
}

// The walk through a layout, the same for writing and for checking. `Out`
// is told each step: literal(node), skip, tab, end_record, keep_open, and for
// each data item item(node); items_left() and taken() say how far the
// items go; out_of_items(first_pass, in_group) when one was wanted and none
// was left; reverting(to_group) when items remain at the layout's end.
template <class Out>
class Walk {
 public:
  constexpr explicit Walk(Out& out) : out_(out) {}

  constexpr void run(const Parsed& p) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t before = out_.taken();
      if (!list(p.list, start, 0)) break;  // stopped for want of items
      if (!out_.items_left()) break;
      if (out_.taken() == before) break;  // no item is ever taken: nothing to revert to
      out_.reverting(!p.list.empty() && p.list[p.reversion].kind == Kind::Group);
      out_.end_record();
      start = p.reversion;
      first_pass_ = false;
    }
  }

 private:
  Out& out_;
  bool first_pass_ = true;

  // Returns false when a data item was wanted and none was left.
  constexpr bool list(const std::vector<Node>& nodes, std::size_t start, int depth) {
    for (std::size_t k = start; k < nodes.size(); ++k)
      if (!node(nodes[k], depth)) return false;
    return true;
  }

  constexpr bool node(const Node& n, int depth) {
    switch (n.kind) {
      case Kind::Literal: out_.literal(n); return true;
      case Kind::Skip: out_.skip(n.width); return true;
      case Kind::Tab: out_.tab(n.width); return true;
      case Kind::Slash:
        for (int r = 0; r < n.repeat; ++r) out_.end_record();
        return true;
      case Kind::Dollar: out_.keep_open(); return true;
      case Kind::Group:
        for (int r = 0; r < n.repeat; ++r)
          if (!list(n.children, 0, depth + 1)) return false;
        return true;
      default:
        for (int r = 0; r < n.repeat; ++r) {
          if (!out_.items_left()) {
            out_.out_of_items(first_pass_, depth > 0);
            return false;
          }
          out_.item(n);
        }
        return true;
    }
  }
};

// What an item given with a layout is, as far as the layout cares.
enum class Given { Number, Text };

template <class T>
constexpr Given given_as() {
  if constexpr (std::is_same_v<T, char>)
    return Given::Text;
  else if constexpr (std::is_arithmetic_v<T> || requires(T t) { t.width; })
    return Given::Number;
  else
    return Given::Text;
}

// Not constexpr: reached while compiling, they stop the build at the
// layout whose items do not fit it.
void layout_wants_an_item_not_given();
void layout_takes_fewer_items_than_given();
void layout_wants_a_number_where_text_is_given();
void layout_wants_text_where_a_number_is_given();

// Walks the layout with the kinds of the items given: a number item (I, F)
// must get a number and A must get text, and the items must last to the
// end of the layout's first pass, unless they run out inside a group (the
// usual end of a list such as "(10I7)"); more items than the layout takes
// are for a layout that ends in a group, whose records repeat.
class Checker {
 public:
  constexpr Checker(const Given* given, std::size_t count) : given_(given), count_(count) {}
  constexpr void literal(const Node&) {}
  constexpr void skip(int) {}
  constexpr void tab(int) {}
  constexpr void end_record() {}
  constexpr void keep_open() {}
  constexpr bool items_left() const { return next_ < count_; }
  constexpr std::size_t taken() const { return next_; }
  constexpr void out_of_items(bool first_pass, bool in_group) {
    if (first_pass && !in_group) layout_wants_an_item_not_given();
  }
  // Items left over start the layout again on a new record: only a list
  // in a group is meant to go on so.
  constexpr void reverting(bool to_group) {
    if (!to_group) layout_takes_fewer_items_than_given();
  }
  constexpr void item(const Node& n) {
    const Given g = given_[next_++];
    if ((n.kind == Kind::Int || n.kind == Kind::Fixed) && g != Given::Number)
      layout_wants_a_number_where_text_is_given();
    if (n.kind == Kind::Text && g != Given::Text) layout_wants_text_where_a_number_is_given();
  }

 private:
  const Given* given_;
  std::size_t count_;
  std::size_t next_ = 0;
};

template <class... Ts>
constexpr void check(std::string_view layout) {
  const Parsed p = parse(layout);
  if constexpr (sizeof...(Ts) > 0) {
    constexpr Given given[] = {given_as<Ts>()...};
    Checker c(given, sizeof...(Ts));
    Walk<Checker>(c).run(p);
  } else {
    Checker c(nullptr, 0);
    Walk<Checker>(c).run(p);
  }
}

}  // namespace layout_rules
}  // namespace velmar::console
