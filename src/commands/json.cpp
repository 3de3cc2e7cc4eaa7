/*
 * Writes JSON text piece by piece and reads a whole document back into a tree of values. In
 * writing, values and opening brackets go through raw, which has before_value place the comma,
 * line break or blank in front; key does the same and then marks that its value needs none. In
 * reading, one cursor moves through the text by recursive descent, and the first failure refuses
 * the whole document. The two are not exact inverses: a backslash written by json_string reads
 * back as two.
 */
#include "commands/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "format/utf8.hpp"

namespace velmar::commands {

namespace {

std::string u_escape(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
  return buf;
}

// A byte outside valid UTF-8 as the text \xHH (in JSON, \\xHH): taken as a
// Latin-1 character it would look like a name that really holds that one.
std::string x_escape(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\\\x%02x", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

// The byte E9 on its own reads back as the four characters \xe9. A name that really holds those
// four characters reads back with two backslashes, so the two names stay apart.
std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x80) {
      const std::size_t n = console::utf8_at(bytes, at).length;
      if (n == 0) {
        out += x_escape(c);
        ++at;
      } else {
        out.append(bytes.substr(at, n));
        at += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\\\\\"; break;  // doubled: a \x in the text is always an escape
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += u_escape(c);
        else
          out += static_cast<char>(c);
    }
    ++at;
  }
  return out + "\"";
}

namespace {

// A template, so that a float is printed with a float's precision: 0.1f gives 0.1, where the same
// value widened to double would give 0.10000000149011612.
template <typename Real>
std::string shortest(Real value) {
  if (!std::isfinite(value)) return "null";
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "null";
}

}  // namespace

std::string json_number(float value) { return shortest(value); }
std::string json_number(double value) { return shortest(value); }

// The second element of an outermost Lines array gets a comma, a line break and two blanks in
// front; that of an Inline one gets a comma and one blank. Right after a key nothing is added,
// since the key has already placed the separator for the pair.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  Open& o = open_.back();
  if (o.any) out_ += ',';
  if (o.style == Style::Lines)
    out_ += '\n' + std::string(2 * open_.size(), ' ');
  else if (o.any)
    out_ += ' ';
  o.any = true;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  out_ += json_string(name) + ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::begin_object(Style style) {
  raw("{");
  // Pushed after the bracket is written, so that the comma before the bracket is counted in the
  // parent container and not in the new one.
  open_.push_back({style});
  return *this;
}

JsonWriter& JsonWriter::begin_array(Style style) {
  raw("[");
  open_.push_back({style});
  return *this;
}

// Needs an open container. It is popped before the indent is worked out, so the bracket lines up
// with the parent's level; an empty container closes on the same line, as {} or [].
JsonWriter& JsonWriter::close(char bracket) {
  const Open o = open_.back();
  open_.pop_back();
  if (o.style == Style::Lines && o.any) out_ += '\n' + std::string(2 * open_.size(), ' ');
  out_ += bracket;
  return *this;
}

JsonWriter& JsonWriter::end_object() { return close('}'); }
JsonWriter& JsonWriter::end_array() { return close(']'); }

JsonWriter& JsonWriter::value(std::string_view text) { return raw(json_string(text)); }
JsonWriter& JsonWriter::value(bool b) { return raw(b ? "true" : "false"); }
JsonWriter& JsonWriter::value(std::nullptr_t) { return raw("null"); }
JsonWriter& JsonWriter::value(float v) { return raw(json_number(v)); }
JsonWriter& JsonWriter::value(double v) { return raw(json_number(v)); }

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  bool document(JsonValue& v) { return value(v, 0) && (blanks(), at_ == t_.size()); }

 private:
  // Deeper than any record: a hostile file cannot exhaust the stack.
  static constexpr int kDeepest = 64;

  void blanks() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\n' || t_[at_] == '\r' || t_[at_] == '\t')) ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ < t_.size() && t_[at_] == c) return ++at_, true;
    return false;
  }
  bool word(std::string_view w) {
    if (t_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  bool value(JsonValue& v, int depth) {
    blanks();
    if (at_ >= t_.size() || depth > kDeepest) return false;
    const char c = t_[at_];
    if (c == '{') return ++at_, object(v, depth);
    if (c == '[') return ++at_, array(v, depth);
    if (c == '"') return v.type = JsonValue::Type::String, string(v.text);
    if (word("null")) return true;
    if (word("true") || word("false")) {
      v.type = JsonValue::Type::Bool;
      // The cursor is now just past the word, so its last two letters tell the two apart: ue for
      // true, se for false.
      v.boolean = t_[at_ - 1] == 'e' && t_[at_ - 2] == 'u';
      return true;
    }
    return number(v);
  }

  bool object(JsonValue& v, int depth) {
    v.type = JsonValue::Type::Object;
    if (take('}')) return true;
    do {
      std::string key;
      JsonValue member;
      // string does not skip blanks itself. A trailing comma is refused below, as a key must
      // follow it.
      blanks();
      if (!string(key) || !take(':') || !value(member, depth + 1)) return false;
      // Of two members with the same name, the later one wins.
      v.members.insert_or_assign(std::move(key), std::move(member));
    } while (take(','));
    return take('}');
  }

  bool array(JsonValue& v, int depth) {
    v.type = JsonValue::Type::Array;
    if (take(']')) return true;
    do {
      v.items.emplace_back();
      if (!value(v.items.back(), depth + 1)) return false;
    } while (take(','));
    return take(']');
  }

  // Collects the characters a number may hold, then lets from_chars judge them: 1-2 is refused
  // because the conversion stops before the minus, 1e999 because it is out of range. The converted
  // value is dropped and the text kept, so 1.50 stays 1.50.
  bool number(JsonValue& v) {
    const std::size_t b = at_;
    if (at_ < t_.size() && t_[at_] == '-') ++at_;
    while (at_ < t_.size() && std::string_view("0123456789.eE+-").find(t_[at_]) != std::string_view::npos) ++at_;
    v.type = JsonValue::Type::Number;
    v.text = std::string(t_.substr(b, at_ - b));
    double d = 0;
    const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
    return !v.text.empty() && ec == std::errc() && end == v.text.data() + v.text.size();
  }

  bool hex4(char32_t& u) {
    if (at_ + 4 > t_.size()) return false;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(t_.data() + at_, t_.data() + at_ + 4, n, 16);
    // All four characters must be hex digits: 12G4 converts only as far as the G and is refused.
    if (ec != std::errc() || end != t_.data() + at_ + 4) return false;
    at_ += 4;
    u = n;
    return true;
  }

  bool escape(std::string& out) {
    if (at_ >= t_.size()) return false;
    const char e = t_[at_++];
    const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
    if (const std::size_t k = from.find(e); k != std::string_view::npos) return out += to[k], true;
    char32_t u = 0;
    if (e != 'u' || !hex4(u)) return false;
    // A surrogate pair makes one character: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Either half without its partner is refused.
    if (u >= 0xD800 && u <= 0xDBFF) {
      char32_t low = 0;
      if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
    console::append_utf8(out, u);
    return true;
  }

  bool string(std::string& out) {
    if (at_ >= t_.size() || t_[at_] != '"') return false;
    ++at_;
    while (at_ < t_.size() && t_[at_] != '"') {
      const char c = t_[at_++];
      // The cast matters where char is signed: without it, bytes from 0x80 up would count as
      // control characters and UTF-8 text would be refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\')
        out += c;
      else if (!escape(out))
        return false;
    }
    return at_ < t_.size() && t_[at_++] == '"';
  }

  std::string_view t_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](std::string_view key) const {
  // One shared null serves every miss, so lookups can be chained without a test at each step and
  // without adding members.
  static const JsonValue none;
  const auto it = members.find(key);
  return it == members.end() ? none : it->second;
}

std::string JsonValue::scalar() const {
  if (type == Type::Bool) return boolean ? "true" : "false";
  return type == Type::Number || type == Type::String ? text : std::string();
}

std::optional<JsonValue> read_json(std::string_view text) {
  JsonValue v;
  if (!Reader(text).document(v)) return std::nullopt;
  return v;
}

JsonWriter& JsonWriter::strings(const std::vector<std::string>& list) {
  begin_array();
  for (const std::string& s : list) value(s);
  return end_array();
}

}  // namespace velmar::commands
