#include "terminal/colours.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "format/text.hpp"
#include "terminal/files.hpp"
#include "terminal/reply.hpp"

namespace velmar::console {

namespace {

constexpr std::size_t kColourField = 11;

struct Scheme {
  char code;
  const char* text;
  const char* typing;
};

constexpr Scheme kSchemes[] = {
    {'S', "[1;33;41m", "[1;37;41m"}, {'D', "[1;33;43m", "[1;37;43m"}, {'F', "[1;32;40m", "[1;33;40m"},
    {'C', "[1;37;44m", "[1;33;44m"}, {'M', "[0;37;44m", "[1;33;44m"}, {'O', "[0;34;46m", "[1;33;46m"},
    {'T', "[0;30;47m", "[0;34;47m"},
};

std::string field(char first, std::string_view sequence) {
  return fixed(std::string(1, first) + kEsc + std::string(sequence), kColourField);
}

// The colour field rebuilt from its attribute, foreground and background digits.
std::string from_digits(char first, char a, char f, char b) {
  return std::string{first, kEsc, '[', a, ';', '3', f, ';', '4', b, 'm'};
}

void colours_off(ColourRecord& c) {
  c.text[0] = kNul;
  c.typing[0] = kNul;
  c.restore[0] = kNul;
}

std::vector<std::string> colour_file_paths(const Console& con) {
  std::vector<std::string> paths;
  if (!con.colour_dirs_home.empty()) paths.push_back(con.colour_dirs_home + "/ORV.INI");
  paths.push_back("ORV.INI");
  return paths;
}

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A P value: nine digits, or nine NULs (colours off).
bool sound_digits(std::string_view value) {
  const std::string_view nine = value.substr(0, 9);
  return std::all_of(nine.begin(), nine.end(), digit) || nine == std::string_view("\0\0\0\0\0\0\0\0\0", 9);
}

// A field given in full: anything in its first two places, then "[a;3f;4bm".
bool sound_field(std::string_view v) {
  return v.size() >= kColourField && v[2] == '[' && digit(v[3]) && v[4] == ';' && v[5] == '3' && digit(v[6]) &&
         v[7] == ';' && v[8] == '4' && digit(v[9]) && v[10] == 'm';
}

// Reads at most three records; a P record rebuilds everything and ends the
// reading. False when the file holds no record at all (an empty colour
// file, left by a full disk), a P record that is cut or malformed, or a
// field given in full that leaves no colour: the file counts as absent,
// and is written again.
bool read_colour_file(LineFile& file, ColourRecord& c) {
  std::string line;
  int records = 0;
  while (records < 3 && file.read_line(line)) {
    ++records;
    const char key = col(line, 1);
    const std::string value = cols(line, 2, 1 + static_cast<int>(kColourField));
    if (key == 'P' && !sound_digits(value)) return false;
    if (key == 'P') {
      c.text = from_digits('+', value[0], value[1], value[2]);
      c.typing = from_digits(' ', value[3], value[4], value[5]);
      c.restore = from_digits('+', value[6], value[7], value[8]);
      if (value[0] == kNul) colours_off(c);
      return true;
    }
    if (key == 'S') c.text = value;
    if (key == 'T') c.typing = value;
    if (key == 'X') c.restore = value;
  }
  // What a field given in full left must be a colour, or off.
  for (const std::string* f : {&c.text, &c.typing, &c.restore})
    if (ColourRecord::on(*f) && !sound_field(*f)) return false;
  return records > 0;
}

// The colour file is replaced in one rename of a whole new file: a run
// starting meanwhile reads the old one or the new one, never a part, and a
// write that fails leaves the old one as it was. A link is followed.
bool replace_colour_file(const std::string& path, const std::vector<Item>& digits) {
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    target = std::filesystem::canonical(path, ec).string();
    if (ec) return false;
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;  // only a plain file is replaced
  const std::filesystem::path t(target);
  std::string temp = (t.parent_path().empty() ? std::filesystem::path(".") : t.parent_path()) /
                     ("." + t.filename().string() + ".XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode = ::umask(0);
    ::umask(mode);
    mode = 0666 & ~mode;
  }
  ::fchmod(fd, mode);
  std::unique_ptr<LineFile> file = LineFile::adopt(fd, temp);
  if (file) write_list(*file, "'P', 9(A)", digits);
  const bool whole = file && file->sync();
  file.reset();
  if (!whole || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
  return true;  // tried: a failure keeps the file there was
}

void write_colour_file(Console& con, char scheme) {
  const ColourRecord& c = con.colours;
  std::vector<Item> digits;
  for (const std::string* f : {&c.text, &c.typing, &c.restore})
    for (int k : {3, 6, 9}) digits.push_back(std::string(1, scheme == 'X' ? kNul : (*f)[k]));
  for (const std::string& path : colour_file_paths(con)) {
    // Never written over a file of the run (a data file named ORV.INI).
    if (is_file_of_run(con, path)) continue;
    if (replace_colour_file(path, digits)) return;
  }
}

}  // namespace

void SCRNLN(Console& con, std::string_view text, std::string_view code) {
  const int n = LASTNB(text);
  int f = 0;
  for (int i = 1; i <= static_cast<int>(text.size()); ++i)
    if (text[i - 1] != ' ') {
      f = i;
      break;
    }
  const int len = n - f + 1;
  const int indent = std::max(1, (80 - len) / 2);
  const char c1 = code.size() > 0 ? code[0] : '_';
  const char c2 = code.size() > 1 ? code[1] : '_';
  const bool clear = code.find('B') != std::string_view::npos;
  const bool rule = code.find('Z') != std::string_view::npos;

  if (clear) {
    if (ColourRecord::on(con.colours.text))
      write(con.screen, "A, A", con.colours.text, std::string{kEsc, '[', '2', 'J', kEsc, '[', 'H'});
    else
      write(con.screen, "A", " ");
  }
  if (c1 == '|') write(con.screen, "A", " ");
  if (rule) {
    std::vector<Item> list{std::string(" ")};
    for (int k = 0; k < 39; ++k) list.push_back(con.colours.rule);
    write_list(con.screen, "A, 39(A)", list);
  } else if (f > 0 && f < n) {
    write(con.screen, "A", std::string(indent, ' ') + std::string(text.substr(f - 1, n - f + 1)));
  }
  if (c2 == '|') write(con.screen, "A", " ");
}

void COLORS(Console& con, char code) {
  ColourRecord& c = con.colours;
  c.text = field('+', "[0;37;44m");
  c.typing = field(' ', "[1;33;44m");
  c.restore = field('+', "[0;37;40m");

  char scheme = code;
  if (code == ' ') {
    write(con.screen,
          "/, 5X, 'SCREEN COLORS: CODE  NAME    TEXT    SCREEN  TYPING', /, 22X, 'S   Sunset  Yellow  Red     "
          "White', /, 22X, 'D   Desert  Yellow  Brown   White', /, 22X, 'F   Forest  Green   Black   Yellow', /, "
          "22X, 'C   Cielo   White   Blue    Yellow', /, 22X, 'M   Monochr Gray    Blue    Yellow', /, 22X, 'O   "
          "Ocean * Blue    Cyan    Yellow', /, 22X, 'T   Times * Black   White   Blue', /, 22X, 'X   (if ANSI.SYS "
          "is not enabled on PC)', /, 32X, '* = Not recommended for monochrome monitors'");
    std::string reply(1, ' ');
    ASKRPL(con, "Screen color code", reply);
    scheme = reply[0];
  } else {
    for (const std::string& path : colour_file_paths(con)) {
      std::unique_ptr<LineFile> file = LineFile::open_existing(path);
      if (!file || !read_colour_file(*file, c)) continue;
      scheme = '|';
      break;
    }
  }

  if (scheme == 'X' || scheme == 'I' || scheme == ' ') {
    colours_off(c);
    scheme = 'X';
  } else {
    for (const Scheme& s : kSchemes)
      if (s.code == scheme) {
        c.text = field('+', s.text);
        c.typing = field(' ', s.typing);
      }
  }
  for (std::string* f : {&c.text, &c.typing, &c.restore}) {
    if (f->size() < kColourField) f->resize(kColourField, ' ');
    (*f)[1] = kEsc;
  }

  SCRNLN(con, " ", "B_");
  if (scheme != '|') write_colour_file(con, scheme);
}

}  // namespace velmar::console
