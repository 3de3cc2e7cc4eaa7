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
  open_.push_back({style});
  return *this;
}

JsonWriter& JsonWriter::begin_array(Style style) {
  raw("[");
  open_.push_back({style});
  return *this;
}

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

JsonWriter& JsonWriter::strings(const std::vector<std::string>& list) {
  begin_array();
  for (const std::string& s : list) value(s);
  return end_array();
}

}  // namespace velmar::commands
