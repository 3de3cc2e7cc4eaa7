/*
 * Reads lines from a file and writes records to it through one stdio stream. The reading place is
 * kept in pos_, last_start_ and line_no_, so a read after a write goes on where reading left off.
 * Line reads go through to_reading and writes through to_writing, as C wants a flush or seek
 * between the two directions.
 */
#include "console/lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmar::console {

LineFile::~LineFile() {
  if (f_) std::fclose(f_);
}

std::unique_ptr<LineFile> LineFile::open_existing(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // A folder opens for reading on POSIX but holds no lines: refuse it.
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::create_new(const std::string& path) {
  // O_EXCL makes the open fail on a name that exists, so two runs cannot both create the same
  // file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::create_or_replace(const std::string& path) {
  // An existing file is emptied at the moment of opening, before anything is written.
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  if (!f) return nullptr;
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::scratch() {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  return std::unique_ptr<LineFile>(new LineFile(f, std::string()));
}

std::unique_ptr<LineFile> LineFile::from_text(std::string_view text) {
  auto file = scratch();
  if (!file) return nullptr;
  file->write_raw(text);
  file->rewind();
  return file;
}

void LineFile::to_reading() {
  if (writing_) {
    std::fflush(f_);
    std::fseek(f_, pos_, SEEK_SET);
    writing_ = false;
  }
}

void LineFile::to_writing() {
  if (!writing_) {
    std::fseek(f_, 0, SEEK_CUR);
    writing_ = true;
  }
}

bool LineFile::read_line(std::string& line) {
  to_reading();
  line.clear();
  int c = std::getc(f_);
  if (c == EOF) return false;
  // Set only once a character has come, so a read at the end of the file leaves back() and the
  // line count as they were.
  last_start_ = pos_;
  for (;;) {
    if (c == EOF) break;
    ++pos_;
    if (c == '\n') break;
    if (c == '\r') {
      // A run of CRs before an LF is one line end; otherwise the first CR
      // alone ends the line.
      long cr_at = pos_ - 1;
      int d = std::getc(f_);
      long run = 1;
      while (d == '\r') {
        ++run;
        d = std::getc(f_);
      }
      if (d == '\n') {
        // For "ab\r\r\nc" cr_at is 2 and run is 2, so pos_ becomes 5, the offset of c.
        pos_ = cr_at + run + 1;
        break;
      }
      pos_ = cr_at + 1;
      std::fseek(f_, pos_, SEEK_SET);
      break;
    }
    // Characters beyond kMaxRecord are dropped but still counted in pos_, so the next line starts
    // at its true offset.
    if (line.size() < kMaxRecord) line.push_back(static_cast<char>(c));
    c = std::getc(f_);
  }
  ++line_no_;
  return !std::ferror(f_);
}

// Only one line start is remembered, so call this at most once after each read_line.
void LineFile::back() {
  to_reading();
  if (line_no_ == 0) return;
  pos_ = last_start_;
  --line_no_;
  std::clearerr(f_);
  std::fseek(f_, pos_, SEEK_SET);
}

void LineFile::rewind() {
  if (writing_) std::fflush(f_);
  writing_ = false;
  std::clearerr(f_);
  std::fseek(f_, 0, SEEK_SET);
  pos_ = 0;
  last_start_ = 0;
  line_no_ = 0;
}

// Looks ahead with read_line, then restores the place and the count, so the caller's next read is
// unaffected.
bool LineFile::more_text_follows() {
  to_reading();
  long saved_pos = pos_, saved_start = last_start_, saved_no = line_no_;
  bool found = false;
  std::string line;
  while (read_line(line)) {
    for (char ch : line)
      if (ch != ' ' && ch != '\0' && ch != '\x1a' && ch != '\t') found = true;
    if (found) break;
  }
  std::clearerr(f_);
  std::fseek(f_, saved_pos, SEEK_SET);
  pos_ = saved_pos;
  last_start_ = saved_start;
  line_no_ = saved_no;
  return found;
}

void LineFile::put(const Records& records) {
  to_writing();
  for (std::size_t k = 0; k < records.lines.size(); ++k) {
    const std::string& r = records.lines[k];
    std::fwrite(r.data(), 1, r.size(), f_);
    // With keep_open, records a and b are written as a, CR LF, b.
    if (!(records.keep_open && k + 1 == records.lines.size())) std::fwrite("\r\n", 1, 2, f_);
  }
}

void LineFile::write_raw(std::string_view bytes) {
  to_writing();
  std::fwrite(bytes.data(), 1, bytes.size(), f_);
}

void LineFile::flush() { std::fflush(f_); }

}  // namespace velmar::console
