#include "terminal/screen.hpp"

#include "files/signals.hpp"

namespace velmar::console {

namespace {

const char* cp437(unsigned char c) {
  switch (c) {
    case 240: return "\u2261";  // ≡
    case 174: return "\u00ab";  // «
    case 175: return "\u00bb";  // »
    case 205: return "\u2550";  // ═
    case 201: return "\u2554";  // ╔
    case 187: return "\u2557";  // ╗
    case 186: return "\u2551";  // ║
    case 200: return "\u255a";  // ╚
    case 188: return "\u255d";  // ╝
    default: return nullptr;
  }
}

// Length of a valid UTF-8 sequence starting at i, 0 if there is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) n = 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if (d < 0x80 || d > 0xBF) return 0;
  }
  return n;
}

}  // namespace

std::string cp437_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    // Two drawing characters side by side (as in "\xCD\xBB", the corner
    // after a rule) also read as one valid UTF-8 letter: they are drawing.
    const bool drawing_pair = cp437(c) && i + 1 < s.size() && cp437(static_cast<unsigned char>(s[i + 1]));
    if (std::size_t n = drawing_pair ? 0 : utf8_length(s, i)) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    if (const char* u = cp437(c))
      out += u;
    else
      out.push_back(s[i]);
    ++i;
  }
  return out;
}

void Screen::send(std::string_view bytes) {
  if (bytes.find('\x1b') != std::string_view::npos) coloured_ = true;
  const std::string text = cp437_to_utf8(bytes);
  out_ << text;
  track_line(text);
}

// The open line as a line editor must draw it again: from the colour in
// effect where the line began.
void Screen::track_line(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || c == '\f') {
      open_line_ = colour_;
      continue;
    }
    open_line_ += c;
    if (c != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
    if (end < text.size() && text[end] == 'm') colour_.assign(text, i, end - i + 1);
  }
}

void Screen::raw(std::string_view bytes) { send(bytes); }

void Screen::put(const Records& records) {
  signals::check();
  for (const std::string& rec : records.lines) {
    std::string_view r = rec.empty() ? std::string_view(" ") : std::string_view(rec);
    if (prompt_pending_) {
      send(r);
      prompt_pending_ = false;
    } else {
      switch (r[0]) {
        case '0': send(line_open_ ? "\r\n\r\n" : "\r\n"); break;
        case '1': send("\r\n\f\b \r"); break;
        case '+': send("\r"); break;
        default:
          if (line_open_) send("\r\n");
          break;
      }
      send(r.substr(1));
    }
    line_open_ = true;
  }
  if (records.keep_open) prompt_pending_ = true;
}

void Screen::before_read() {
  if (line_open_ && !prompt_pending_) send("\r\n");
  out_.flush();
}

void Screen::after_read() {
  // At a terminal the Enter that ended the reply ended the line too.
  open_line_ = colour_;
  line_open_ = false;
  prompt_pending_ = false;
}

void Screen::end_line() {
  if (line_open_) send("\r\n");
  line_open_ = false;
  prompt_pending_ = false;
}

}  // namespace velmar::console
