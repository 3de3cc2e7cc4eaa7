#include "commands/json.hpp"

#include <charconv>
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

std::string json_number(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "null";
  return std::string(buf, end);
}

}  // namespace velmar::commands
