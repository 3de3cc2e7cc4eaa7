/*
 * Converts replies between bytes and the wide characters the editor works in, rewrites a prompt
 * for redrawing, and completes file names. Bytes that are not UTF-8 travel through a reserved
 * range, so a file name in another encoding survives the way there and back. No state is kept
 * between calls, and only the completion looks at the file system.
 */
#include "terminal/line_text.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "format/utf8.hpp"

namespace velmar::console {

namespace {

// The low surrogates start here, and they are not characters by themselves. A lone byte 0xE9 is
// carried as 0xDCE9.
constexpr wchar_t kRawByte = 0xDC00;

// Needs at least one name, since it starts from the first and shortens it against each.
std::string common_prefix(const std::vector<std::string>& names) {
  std::string p = names.front();
  for (const std::string& n : names) {
    std::size_t k = 0;
    while (k < p.size() && k < n.size() && p[k] == n[k]) ++k;
    p.resize(k);
  }
  return p;
}

}  // namespace

std::wstring from_bytes(std::string_view s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    const auto [n, cp] = utf8_at(s, i);
    if (n == 0) {
      out.push_back(static_cast<wchar_t>(kRawByte + static_cast<unsigned char>(s[i])));
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(cp));
      i += n;
    }
  }
  return out;
}

std::string to_bytes(std::wstring_view text) {
  std::string out;
  for (wchar_t w : text) {
    const auto cp = static_cast<char32_t>(w);
    if (cp >= kRawByte + 0x80 && cp <= kRawByte + 0xFF)
      out.push_back(static_cast<char>(cp - kRawByte));
    else
      append_utf8(out, cp);
  }
  return out;
}

std::wstring editor_prompt(std::string_view open_line, wchar_t marker) {
  std::wstring out;
  const std::wstring w = from_bytes(open_line);
  // Counts shown characters only, as escapes move nothing. After "ab" a tab adds 6 blanks and ends
  // at column 8.
  std::size_t column = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == L'\t') {
      // The terminal's tab stops, every 8 columns; the editor would not
      // know where a tab ends.
      do out.push_back(L' ');
      while (++column % 8 != 0);
      continue;
    }
    if (w[i] != L'\x1b') {
      out.push_back(w[i]);
      ++column;
      continue;
    }
    // ESC [ parameters final byte (a colour), or ESC and one character.
    std::size_t end = i + 1;
    if (end < w.size() && w[end] == L'[') {
      ++end;
      while (end < w.size() && !(w[end] >= 0x40 && w[end] <= 0x7E)) ++end;
    }
    // Takes in the final byte; the limit covers a sequence cut off by the end of the text.
    end = std::min(end + 1, w.size());
    out.push_back(marker);
    out.append(w, i, end - i);
    out.push_back(marker);
    i = end - 1;
  }
  // The editor drops an escape that ends its prompt (the typing colour
  // does): it goes before the blanks it follows, which it leaves unchanged
  // on the screen.
  if (!out.empty() && out.back() == marker) {
    // The search starts before the closing marker, so it finds the one that opens the last escape.
    const std::size_t open = out.rfind(marker, out.size() - 2);
    std::size_t blanks = open;
    while (blanks > 0 && out[blanks - 1] == L' ') --blanks;
    // "=> " plus an escape becomes "=>", the escape, then one blank: the width stays the same.
    if (blanks < open) out = out.substr(0, blanks) + out.substr(open) + std::wstring(open - blanks, L' ');
  }
  return out;
}

Completion complete_file_name(std::string_view typed) {
  namespace fs = std::filesystem;
  const std::size_t slash = typed.rfind('/');
  // The slash stays with the folder, so "/et" looks in "/" for names starting with "et".
  const std::string folder = slash == std::string_view::npos ? "." : std::string(typed.substr(0, slash + 1));
  const std::string start(slash == std::string_view::npos ? typed : typed.substr(slash + 1));

  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;
    // Has its own error code: an entry that cannot be examined only goes without its "/", and the
    // listing goes on.
    std::error_code dir_ec;
    if (it->is_directory(dir_ec)) name += '/';
    names.push_back(std::move(name));
  }
  Completion c;
  if (names.empty()) return c;
  std::sort(names.begin(), names.end());
  // Every name begins with the typed start, so the cut is always within range. For "da" with
  // "data1" and "data2" this gives "ta", and both names become choices.
  c.insert = common_prefix(names).substr(start.size());
  if (names.size() > 1) c.choices = std::move(names);
  return c;
}

}  // namespace velmar::console
