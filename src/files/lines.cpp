#include "files/lines.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/signals.hpp"
#include "files/stop.hpp"

namespace velmar::console {

LineFile::~LineFile() {
  if (f_) std::fclose(f_);
}

namespace {

// Only plain files: a folder opens for reading on POSIX but holds no lines,
// a device such as /dev/zero reads without end, and a FIFO blocks the open
// itself until a writer comes. The open does not wait; the descriptor
// blocks again once it is known to be a plain file.
int open_plain(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* stream_of(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

}  // namespace

std::optional<FileId> file_id_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> LineFile::id() const {
  struct stat st {};
  if (::fstat(::fileno(f_), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::unique_ptr<LineFile> LineFile::open_existing(const std::string& path) {
  std::FILE* f = stream_of(open_plain(path, O_RDONLY), "rb");
  if (!f) return nullptr;
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::create_new(const std::string& path) {
  std::FILE* f = stream_of(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666), "w+b");
  if (!f) return nullptr;
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::create_or_replace(const std::string& path) {
  // Emptied only once it is known to be a plain file.
  int fd = open_plain(path, O_RDWR | O_CREAT);
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    fd = -1;
  }
  std::FILE* f = stream_of(fd, "w+b");
  if (!f) return nullptr;
  return std::unique_ptr<LineFile>(new LineFile(f, path));
}

std::unique_ptr<LineFile> LineFile::adopt(int fd, const std::string& path) {
  std::FILE* f = stream_of(fd, "w+b");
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

namespace {
constexpr std::size_t kReadAhead = 1 << 16;

// Where the first LF or CR lies in p[0, size), or size: sixteen bytes at a
// time where the machine can.
std::size_t line_end(const char* p, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(ends)));
  }
#endif
  while (i < size && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}
}  // namespace

void LineFile::seek_to(long offset) {
  std::clearerr(f_);
  std::fseek(f_, offset, SEEK_SET);
  stream_at_ = offset;
  pos_ = offset;
  buf_start_ = offset;
  head_ = tail_ = 0;
  lone_crs_ = 0;
  other_tail_ = 0;
}

bool LineFile::go_to_window(long offset) {
  if (read_error_ || lone_crs_ != 0) return false;
  const long at = offset - buf_start_;
  if (at >= 0 && static_cast<std::size_t>(at) <= tail_) {
    head_ = static_cast<std::size_t>(at);
    pos_ = offset;
    return true;
  }
  // The other window, or this one kept as the other while a new one starts.
  std::swap(buf_, other_);
  std::swap(buf_start_, other_start_);
  std::swap(tail_, other_tail_);
  const long there = offset - buf_start_;
  if (!(there >= 0 && static_cast<std::size_t>(there) <= tail_)) {
    buf_start_ = offset;
    tail_ = 0;
  }
  head_ = static_cast<std::size_t>(offset - buf_start_);
  pos_ = offset;
  return true;
}

void LineFile::write_failed() {
  // The first failure's reason is the one worth telling.
  if (!write_failed_) write_error_ = errno;
  write_failed_ = true;
  if (shown_name_.empty()) return;
  const std::string name = std::move(shown_name_);
  shown_name_.clear();
  failure_told_ = true;
  throw not_written(name, write_error_);
}

void LineFile::to_reading() {
  if (writing_) {
    writing_ = false;
    if (std::fflush(f_) != 0) write_failed();
    seek_to(pos_);
  }
}

void LineFile::to_writing() {
  // What was written may end the run of empty lines.
  empty_tail_from_ = -1;
  if (!writing_) {
    // The file position is where reading stopped, not where read-ahead went.
    seek_to(pos_);
    writing_ = true;
  }
}

int LineFile::peek(std::size_t k) {
  if (head_ + k >= tail_) {
    if (head_ > 0) {
      std::memmove(buf_.data(), buf_.data() + head_, tail_ - head_);
      tail_ -= head_;
      buf_start_ += static_cast<long>(head_);
      head_ = 0;
    }
    if (buf_.size() < k + kReadAhead) buf_.resize(k + kReadAhead);
    // The stream may stand at the end of the other window.
    const long end = buf_start_ + static_cast<long>(tail_);
    if (stream_at_ != end) {
      std::clearerr(f_);
      std::fseek(f_, end, SEEK_SET);
      stream_at_ = end;
    }
    while (tail_ <= k) {
      signals::check();  // a file that never ends (or one long line) gives way at every block
      std::size_t got = std::fread(buf_.data() + tail_, 1, buf_.size() - tail_, f_);
      if (got == 0) {
        if (std::ferror(f_)) read_error_ = true;
        return -1;
      }
      tail_ += got;
      stream_at_ += static_cast<long>(got);
      bytes_read_ += got;
    }
  }
  return static_cast<unsigned char>(buf_[head_ + k]);
}

std::size_t LineFile::take_cr_run(bool& lf) {
  std::size_t run = 0;
  for (;;) {
    while (head_ < tail_ && buf_[head_] == '\r') {
      ++head_;
      ++run;
    }
    if (head_ < tail_) break;
    // The run goes on past the read-ahead: what it held is no longer needed.
    buf_start_ += static_cast<long>(tail_);
    head_ = tail_ = 0;
    if (peek(0) < 0) break;
  }
  lf = head_ < tail_ && buf_[head_] == '\n';
  if (lf) ++head_;
  return run;
}

bool LineFile::read_line(std::string& line, EmptyLines empty) {
  signals::check();
  to_reading();
  line.clear();
  // Where this read began, should it find only empty lines to the end.
  const bool skipping_from_line_start = empty == EmptyLines::Skip && lone_crs_ == 0;
  const long began = pos_;
  for (;;) {
    if (lone_crs_ > 0) {
      if (empty == EmptyLines::Keep) {
        last_start_ = pos_++;
        --lone_crs_;
        ++line_no_;
        return true;
      }
      pos_ += static_cast<long>(lone_crs_);
      line_no_ += static_cast<long>(lone_crs_);
      last_start_ = pos_ - 1;
      lone_crs_ = 0;
    }
    if (empty == EmptyLines::Skip && lone_crs_ == 0 && pos_ == empty_tail_from_) {
      // Only empty lines from here to the end, as an earlier pass found.
      go_to(empty_tail_end_);
    }
    if (peek(0) < 0) {
      if (skipping_from_line_start && !read_error_ && pos_ > began &&
          (empty_tail_from_ < 0 || began < empty_tail_from_)) {
        empty_tail_from_ = began;
        empty_tail_end_ = {pos_, last_start_, line_no_};
      }
      return false;
    }
    if (empty == EmptyLines::Skip) {
      std::size_t n = 0;
      while (head_ + n < tail_ && buf_[head_ + n] == '\n') ++n;
      if (n > 0) {
        head_ += n;
        pos_ += static_cast<long>(n);
        line_no_ += static_cast<long>(n);
        last_start_ = pos_ - 1;
        continue;
      }
    }
    last_start_ = pos_;
    for (;;) {
      // Take the run of ordinary characters at once.
      const char* from = buf_.data() + head_;
      const std::size_t n = line_end(from, tail_ - head_);
      if (line.size() < kMaxRecord) line.append(from, std::min(n, kMaxRecord - line.size()));
      head_ += n;
      pos_ += static_cast<long>(n);
      int c = peek(0);
      if (c < 0) break;  // the last line has no line end
      if (c == '\n') {
        ++head_;
        ++pos_;
        break;
      }
      if (c == '\r') {
        // A run of CRs before an LF is one line end; otherwise the first CR
        // alone ends the line, and so does each CR after it in the run.
        bool lf = false;
        const std::size_t run = take_cr_run(lf);
        if (lf) {
          pos_ += static_cast<long>(run + 1);
        } else {
          ++pos_;
          lone_crs_ = run - 1;
        }
        break;
      }
      // Otherwise the read-ahead ran out inside the line: go on with the refill.
    }
    ++line_no_;
    if (read_error_) return false;
    if (empty == EmptyLines::Keep || !line.empty()) return true;
  }
}

void LineFile::back() {
  to_reading();
  if (line_no_ == 0) return;
  --line_no_;
  seek_to(last_start_);
}

LineSource::Mark LineFile::mark() {
  to_reading();
  return {pos_, last_start_, line_no_};
}

void LineFile::go_to(const Mark& m) {
  to_reading();
  // Within the read-ahead, or the window kept from before a jump (reading
  // ahead and coming back), no byte is read again.
  if (!go_to_window(m.offset)) {
    read_error_ = false;
    seek_to(m.offset);
  }
  last_start_ = m.last_start;
  line_no_ = m.line;
}

bool LineFile::whole_text(std::string& out, std::size_t max_bytes) {
  to_reading();
  out.clear();
  const int fd = fileno(f_);
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return false;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  bytes_read_ += out.size();
  return true;
}

void LineFile::rewind() {
  if (writing_) {
    writing_ = false;
    if (std::fflush(f_) != 0) write_failed();
  }
  read_error_ = false;
  seek_to(0);
  last_start_ = 0;
  line_no_ = 0;
  notes.reset();
}

bool LineFile::more_text_follows() {
  to_reading();
  const long saved_pos = pos_, saved_start = last_start_, saved_no = line_no_;
  bool found = false;
  std::string line;
  while (!found && read_line(line, EmptyLines::Skip)) {
    for (char ch : line)
      if (ch != ' ' && ch != '\0' && ch != '\x1a' && ch != '\t') found = true;
  }
  read_error_ = false;
  seek_to(saved_pos);
  last_start_ = saved_start;
  line_no_ = saved_no;
  return found;
}

void LineFile::put(const Records& records) {
  signals::check();
  to_writing();
  for (std::size_t k = 0; k < records.lines.size(); ++k) {
    const std::string& r = records.lines[k];
    if (std::fwrite(r.data(), 1, r.size(), f_) != r.size()) write_failed();
    if (!(records.keep_open && k + 1 == records.lines.size()) && std::fwrite("\r\n", 1, 2, f_) != 2) write_failed();
  }
}

void LineFile::write_raw(std::string_view bytes) {
  to_writing();
  if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) write_failed();
}

bool LineFile::flush() {
  if (writing_ && std::fflush(f_) != 0) write_failed();
  return !write_failed_;
}

void LineFile::begin_line() {
  if (!write_failed_) return;
  ::__fpurge(f_);
  const int fd = ::fileno(f_);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return;
  seek_to(static_cast<long>(end));
  writing_ = true;
  char last = '\n';
  if (end > 0 && ::pread(fd, &last, 1, end - 1) != 1) return;
  if (last != '\n') std::fwrite("\r\n", 1, 2, f_);
}

bool LineFile::sync() {
  if (!flush()) return false;
  if (::fsync(::fileno(f_)) != 0) write_failed();
  return !write_failed_;
}

}  // namespace velmar::console
