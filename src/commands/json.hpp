// The little JSON the run record needs, written by hand: the build takes
// nothing beyond the compiler, and a record holds only strings, whole
// numbers, reals, arrays and objects.
#pragma once
#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::commands {

// A JSON string, quoted: the escapes of RFC 8259 (quote, the control
// characters), valid UTF-8 passed as it is, each byte that is not part of
// valid UTF-8 as the text \xHH and a backslash as two, so that any file name
// gives a valid document and two names stay two strings.
std::string json_string(std::string_view bytes);

// A real in its shortest form that reads back to the same value; JSON has
// no infinity or NaN, so they are null.
std::string json_number(float value);
std::string json_number(double value);

// Builds a document and places its commas. A container opened as Lines puts
// each element on a line of its own, indented two blanks a level; one
// opened Inline keeps them on its line, ", " between.
class JsonWriter {
 public:
  enum class Style { Lines, Inline };

  JsonWriter& begin_object(Style style = Style::Inline);
  JsonWriter& end_object();
  JsonWriter& begin_array(Style style = Style::Inline);
  JsonWriter& end_array();
  // The next member's name, inside an object.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(bool b);
  JsonWriter& value(std::nullptr_t);
  JsonWriter& value(float v);
  JsonWriter& value(double v);
  template <std::integral T>
  JsonWriter& value(T v) {
    return raw(std::to_string(v));
  }
  template <typename T>
  JsonWriter& value(const std::optional<T>& v) {
    return v ? value(*v) : value(nullptr);
  }
  JsonWriter& strings(const std::vector<std::string>& list);

  // key(name).value(v)
  template <typename T>
  JsonWriter& member(std::string_view name, const T& v) {
    return key(name).value(v);
  }

  // An inline object of names and values: object_of("a", 1, "b", x).
  template <typename... NamesAndValues>
  JsonWriter& object_of(const NamesAndValues&... members) {
    begin_object();
    put_members(members...);
    return end_object();
  }

  // The document so far; whole once every container is closed.
  const std::string& text() const { return out_; }

 private:
  struct Open {
    Style style;
    bool any = false;
  };
  JsonWriter& raw(std::string_view json);
  void put_members() {}
  template <typename T, typename... Rest>
  void put_members(std::string_view name, const T& v, const Rest&... rest) {
    member(name, v);
    put_members(rest...);
  }
  void before_value();
  JsonWriter& close(char bracket);

  std::string out_;
  std::vector<Open> open_;
  bool after_key_ = false;
};

// A document read back: a string's text unescaped, a number as written.
struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue, std::less<>> members;

  // The member of that name; null when there is none or this is no object.
  const JsonValue& operator[](std::string_view key) const;
  // A number as written, a string's text, true or false; empty for null.
  std::string scalar() const;
};

// The document of RFC 8259 in text; none when it is not one.
std::optional<JsonValue> read_json(std::string_view text);

}  // namespace velmar::commands
