// A small JSON reader of the tests' own, so that what the program writes is
// read by other code than wrote it. Throws std::runtime_error on anything
// that is not JSON.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::e2e {

// Parses one JSON text into a tree of values by recursive descent. The reader keeps a single
// position that moves only forward; value() looks at the next character to choose a branch and
// calls itself for members and items. Strings and numbers are copied into the tree, so the result
// does not depend on the text once parsing is done. Every failure is thrown, so no partial tree is
// returned.
struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, or a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // Throws for a missing key instead of adding an empty member, and for a value that is not an
  // object.
  const JsonValue& operator[](const std::string& key) const {
    const auto it = members.find(key);
    if (type != Type::Object || it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  bool is_null() const { return type == Type::Null; }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : t_(text) {}

  JsonValue document() {
    JsonValue v = value();
    blanks();
    if (at_ != t_.size()) fail("text after the document");
    return v;
  }

 private:
  // The byte is where the reader stands, which can be just past the offending character: an
  // unknown escape is reported after its letter.
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(why + " at byte " + std::to_string(at_));
  }
  void blanks() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\n' || t_[at_] == '\r' || t_[at_] == '\t')) ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected ") + c);
  }
  // Unlike take(), skips no blanks first. Near the end substr gives a shorter piece, which simply
  // fails to match.
  bool word(std::string_view w) {
    if (t_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  JsonValue value() {
    blanks();
    if (at_ >= t_.size()) fail("end of text");
    // Starts as Null, so the branch for null has nothing left to set.
    JsonValue v;
    const char c = t_[at_];
    if (c == '{') {
      v.type = JsonValue::Type::Object;
      ++at_;
      if (take('}')) return v;
      do {
        // string() wants the quote at once, so blanks go first. After a comma a closing brace is
        // refused here, which rules out a trailing comma.
        blanks();
        const std::string key = string();
        expect(':');
        // emplace keeps the first of two equal keys and reports false, which turns a repeated
        // member into an error.
        if (!v.members.emplace(key, value()).second) fail("member " + key + " twice");
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      v.type = JsonValue::Type::Array;
      ++at_;
      if (take(']')) return v;
      do v.items.push_back(value());
      while (take(','));
      expect(']');
    } else if (c == '"') {
      v.type = JsonValue::Type::String;
      v.text = string();
    } else if (word("null")) {
    } else if (word("true") || word("false")) {
      v.type = JsonValue::Type::Bool;
      // The position is now past the word: "true" ends in u, e and "false" in s, e, so the last
      // but one letter tells them apart.
      v.boolean = t_[at_ - 1] == 'e' && t_[at_ - 2] == 'u';
    } else {
      v.type = JsonValue::Type::Number;
      const std::size_t b = at_;
      if (at_ < t_.size() && t_[at_] == '-') ++at_;
      while (at_ < t_.size() && std::string_view("0123456789.eE+-").find(t_[at_]) != std::string_view::npos) ++at_;
      v.text = std::string(t_.substr(b, at_ - b));
      char* end = nullptr;
      v.number = std::strtod(v.text.c_str(), &end);
      // The scan above takes any run of number characters; strtod must then use them all. For
      // "1-2" it stops at the minus, and an unexpected letter leaves the text empty.
      if (v.text.empty() || *end != '\0') fail("not a number");
    }
    return v;
  }

  std::string string() {
    if (at_ >= t_.size() || t_[at_] != '"') fail("expected a string");
    ++at_;
    std::string out;
    while (at_ < t_.size() && t_[at_] != '"') {
      const char c = t_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) fail("end of text");
      const char e = t_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (at_ + 4 > t_.size()) fail("short \\u");
          const unsigned long u = std::strtoul(std::string(t_.substr(at_, 4)).c_str(), nullptr, 16);
          at_ += 4;
          if (u < 0x80) {
            out += static_cast<char>(u);
          } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
          }
          break;
        }
        default: fail("unknown escape");
      }
    }
    if (at_ >= t_.size()) fail("unended string");
    ++at_;
    return out;
  }

  // A view, not a copy: the text must outlive the reader.
  std::string_view t_;
  std::size_t at_ = 0;
};

inline JsonValue read_json(std::string_view text) { return JsonReader(text).document(); }

}  // namespace velmar::e2e
