// Line-oriented files: the one place where line ends are recognised.
// A line ends at LF, CR LF, any run of CRs before an LF, or a lone CR; no
// carriage return stays in the line. Lines longer than kMaxRecord are cut.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/layout.hpp"

namespace velmar::console {

inline constexpr std::size_t kMaxRecord = 8192;

// What readers read from: tests give text, the program gives files.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end; false at the end of the file or on
  // a read error. With EmptyLines::Skip the empty lines before it are passed
  // over (and counted), many at a time.
  enum class EmptyLines { Keep, Skip };
  virtual bool read_line(std::string& line, EmptyLines empty) = 0;
  bool read_line(std::string& line) { return read_line(line, EmptyLines::Keep); }
  // Step back one line, so that the last line read is read again.
  virtual void back() = 0;
  virtual void rewind() = 0;
  // Number (from 1) of the last line read; 0 at the start.
  virtual long line_number() const = 0;
  // True when a line after the current position holds a significant character.
  virtual bool more_text_follows() = 0;
  // True when the last read_line failed on a read error, not at the end.
  virtual bool read_failed() const { return false; }

  // A place in the file to come back to after reading ahead: the next line
  // to read, the last line read and its number.
  struct Mark {
    long offset = 0;
    long last_start = 0;
    long line = 0;
  };
  virtual Mark mark() = 0;
  virtual void go_to(const Mark& m) = 0;

  // What a reader keeps about the lines it has read, for its later calls on
  // the same file (each reader casts it back to its own kind). A rewind
  // drops it: reading starts over.
  struct Notes {
    virtual ~Notes() = default;
  };
  std::unique_ptr<Notes> notes;
};

// Which file a name or an open file is: the same device and inode however
// it is spelled (./x, a link).
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The file a name leads to (through symbolic links); none when it is missing.
std::optional<FileId> file_id_of(const std::string& path);

class LineFile final : public LineSource, public RecordSink {
 public:
  ~LineFile() override;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Only plain files; opening never waits (a FIFO with no writer, a device).
  static std::unique_ptr<LineFile> open_existing(const std::string& path);
  // Fails when the file exists or cannot be created.
  static std::unique_ptr<LineFile> create_new(const std::string& path);
  // Creates the file, replacing what an existing one holds.
  static std::unique_ptr<LineFile> create_or_replace(const std::string& path);
  // An anonymous file, gone when closed or when the program ends.
  static std::unique_ptr<LineFile> scratch();
  // A scratch file holding the given text (for tests of the readers).
  static std::unique_ptr<LineFile> from_text(std::string_view text);
  // Takes over a descriptor open for reading and writing.
  static std::unique_ptr<LineFile> adopt(int fd, const std::string& path);

  using LineSource::read_line;
  bool read_line(std::string& line, EmptyLines empty) override;
  void back() override;
  void rewind() override;
  long line_number() const override { return line_no_; }
  bool more_text_follows() override;
  bool read_failed() const override { return read_error_; }
  Mark mark() override;
  void go_to(const Mark& m) override;

  // Each record is followed by CR LF, except the last of a layout ending in $.
  void put(const Records& records) override;
  void write_raw(std::string_view bytes);
  // False once anything written could not reach the file (a full disk).
  bool flush();
  // flush(), then onto the disk itself.
  bool sync();
  // After a failed write the file may end inside a record: what is still
  // held back is dropped and, unless the file ends with a line end, one is
  // written, so that the next record begins a line of its own.
  void begin_line();
  // From now on the first write that fails stops the run: it throws the
  // Failure " >> The file NAME could not be written completely: REASON". An empty
  // name turns this off (the end of the run, which must not throw).
  void stop_on_write_failure(std::string shown_name) { shown_name_ = std::move(shown_name); }
  // The system's reason for the first failed write (0: none failed).
  int write_error() const { return write_error_; }
  // The failure already ended the run with its message (not to be told twice).
  bool failure_told() const { return failure_told_; }
  std::optional<FileId> id() const;
  // The file's bytes from its start, whatever its lines, without moving the
  // read position; false on a read error or past max_bytes.
  bool whole_text(std::string& out, std::size_t max_bytes);
  // Bytes taken from the file so far: what a pass costs.
  std::uint64_t bytes_read() const { return bytes_read_; }
  const std::string& path() const { return path_; }
  bool is_scratch() const { return path_.empty(); }

 private:
  LineFile(std::FILE* f, std::string path) : f_(f), path_(std::move(path)) {}
  void to_reading();
  void to_writing();
  void seek_to(long offset);
  // Places the read position at offset through the read-ahead or the other
  // window, reading nothing yet; false when that cannot be.
  bool go_to_window(long offset);
  void write_failed();
  // Byte k after the read position, or -1 past the end of the file.
  int peek(std::size_t k);
  // Takes the run of CRs at the read position out of the read-ahead, and
  // the LF after it; their count, and whether the LF was there.
  std::size_t take_cr_run(bool& lf);

  std::FILE* f_;
  std::string path_;
  long pos_ = 0;         // byte offset of the read position
  long last_start_ = 0;  // where the last line read began
  long line_no_ = 0;
  bool writing_ = false;
  bool read_error_ = false;
  bool write_failed_ = false;
  int write_error_ = 0;  // errno of the first failed write
  bool failure_told_ = false;
  std::string shown_name_;
  // Lone CRs at pos_ that the read-ahead has already passed (a run of CRs
  // seen to end in something other than LF): each is one empty line. They
  // are counted, not kept, so the read-ahead holds the bytes after them.
  std::size_t lone_crs_ = 0;
  // Read-ahead: buf_[head_, tail_) holds the bytes from pos_ + lone_crs_
  // on, and buf_[0, head_) the bytes just before them; buf_[0] is the byte
  // at buf_start_.
  std::string buf_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  long buf_start_ = 0;
  // A second window of other_tail_ bytes from other_start_: where reading
  // was before the last jump out of the read-ahead.
  std::string other_;
  std::size_t other_tail_ = 0;
  long other_start_ = 0;
  long stream_at_ = 0;  // where the stream stands in the file
  // A run of empty lines from empty_tail_from_ seen to go on to the end, and
  // where reading stood there: a later pass that skips empty lines from its
  // start goes straight to the end instead of reading the run again. -1:
  // none seen since the last write.
  long empty_tail_from_ = -1;
  Mark empty_tail_end_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace velmar::console
