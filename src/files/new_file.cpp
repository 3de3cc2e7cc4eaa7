#include "files/new_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "files/free_name.hpp"
#include "files/stop.hpp"
#include "files/test_seams.hpp"

namespace velmar::console {

namespace {

// A leftover is at least this old: a live run locks its temporary and its
// placeholder right after creating them, well within it.
constexpr auto kLeftoverAge = std::chrono::seconds(1);

std::optional<NewFile::State> state_of(const struct stat& st) {
  return NewFile::State{FileId{st.st_dev, st.st_ino}, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// What the name itself holds now (a link is not followed).
std::optional<NewFile::State> entry_state(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return state_of(st);
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

void lock_waiting(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Held while a run looks at a name and then renames or removes it: for
// every other run the two are one step. A folder that cannot be opened is
// not locked: held() says so, errno why, and the caller must not go on as
// if it were.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) lock_waiting(fd_);
  }
  bool held() const { return fd_ >= 0; }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// A file some live run holds locked: its placeholder, or its result until
// that run has ended.
bool held_by_a_live_run(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Placed results stay locked until the process ends (closing a descriptor
// never releases them early): another run never takes one for a finished file.
void hold_until_exit(int fd) {
  static std::vector<int> held;
  held.push_back(fd);
}

// Moves `from` to `to` only when `to` does not exist: no file is ever
// replaced unasked, however close another run comes.
bool move_if_free(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the flag: a hard link fails the same way on a
  // name that exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// A plain file that no live run holds (its lock is free) and that has not
// changed for a while; `empty` asks for a 0-byte one (a placeholder).
bool left_by_a_killed_run(const std::string& path, bool empty, std::chrono::seconds age) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!empty || st.st_size == 0);
  if (left) {
    const auto changed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    left = std::chrono::system_clock::now() - changed >= age && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  ::close(fd);
  return left;
}

// The start of the temporary's name, ".NAME.". A NAME too long for the six
// characters after it is cut and given a checksum of the whole, so that a
// long new file can be made and two long names never share leftovers.
std::string temporary_prefix(const std::string& target) {
  constexpr std::size_t kRoom = NAME_MAX - 8;  // the points and the six
  const std::string name = std::filesystem::path(target).filename().string();
  if (name.size() <= kRoom) return "." + name + ".";
  std::uint32_t sum = 2166136261u;  // FNV-1a: the same in every build
  for (const char c : name) sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(sum));
  return "." + name.substr(0, kRoom - 9) + "~" + hex + ".";
}

// The six characters mkostemp puts in place of XXXXXX.
bool temporary_suffix(std::string_view s) {
  if (s.size() != 6) return false;
  for (const char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The prefix (".NAME.") of the temporary `entry` is, or empty when `entry`
// is no run's temporary.
std::string prefix_of_temporary(std::string_view entry) {
  if (entry.size() < 1 + 1 + 1 + 6 || entry[0] != '.' || entry[entry.size() - 7] != '.') return "";
  if (!temporary_suffix(entry.substr(entry.size() - 6))) return "";
  return std::string(entry.substr(0, entry.size() - 6));
}

// A batch that has swept its folder once tells its runs so: each run then
// spares itself a listing of a folder that may hold many thousands of files.
bool folder_swept(const std::string& folder) {
  const char* swept = std::getenv(kSweptFolderVariable);
  struct stat st {};
  if (!swept || ::stat(folder.c_str(), &st) != 0) return false;
  return swept == std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// One listing of the folder: removes the temporaries killed runs left
// (".NAME." and six letters or digits; only those of only_prefix when it is
// given) that have not changed for `age`, then, with placeholders, the
// empty placeholder beside each one that went (only only_name when given).
struct Swept {
  int removed = 0;
  bool placeholder = false;  // a placeholder went
};

Swept sweep(const std::string& folder, const std::string& only_prefix, const std::string& only_name,
            std::chrono::seconds age, bool placeholders) {
  Swept out;
  std::set<std::string> gone;  // prefixes whose temporary went
  std::vector<std::string> entries;
  {
    FolderLock lock(folder);
    DIR* dir = lock.held() ? ::opendir(folder.c_str()) : nullptr;
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
      const std::string prefix = prefix_of_temporary(e->d_name);
      if (prefix.empty()) {
        if (only_name.empty() || only_name == e->d_name) entries.emplace_back(e->d_name);
        continue;
      }
      if (!only_prefix.empty() && prefix != only_prefix) continue;
      const std::string path = (std::filesystem::path(folder) / e->d_name).string();
      if (left_by_a_killed_run(path, false, age) && ::unlink(path.c_str()) == 0) {
        gone.insert(prefix);
        ++out.removed;
      }
    }
    ::closedir(dir);
  }
  if (gone.empty() || !placeholders) return out;
  // A long name is known by its prefix only.
  FolderLock lock(folder);
  if (!lock.held()) return out;
  for (const std::string& name : entries) {
    if (!gone.count(temporary_prefix(name))) continue;
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (left_by_a_killed_run(path, true, age) && ::unlink(path.c_str()) == 0) {
      ++out.removed;
      out.placeholder = true;
    }
  }
  return out;
}

// The leftovers of `target` that killed runs left, and with placeholder_too
// the placeholder beside them. True when the placeholder went.
bool remove_leftovers(const std::string& target, bool placeholder_too) {
  const std::string folder = folder_of(target);
  if (folder_swept(folder)) return false;
  return sweep(folder, temporary_prefix(target), std::filesystem::path(target).filename().string(), kLeftoverAge,
               placeholder_too)
      .placeholder;
}

}  // namespace

std::string swept_folder_mark(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

int sweep_leftovers(const std::string& folder, const std::string& only_of) {
  // A run just killed left its files a moment ago: when the caller names
  // it, as the owner of the folder that saw it die, no age is waited for.
  const auto age = only_of.empty() ? kLeftoverAge : std::chrono::seconds(0);
  return sweep(folder, only_of.empty() ? "" : temporary_prefix(only_of), only_of, age, true).removed;
}

bool write_whole_file(const std::string& name, std::string_view bytes, bool replace) {
  std::string temp = (std::filesystem::path(folder_of(name)) / (temporary_prefix(name) + "XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Locked, it is never taken for a killed run's leftover while written.
  lock_waiting(fd);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ok = ok && ::fsync(fd) == 0;
  if (ok) {
    FolderLock lock(folder_of(name));
    ok = lock.held() && (replace ? ::rename(temp.c_str(), name.c_str()) == 0 : move_if_free(temp, name));
  }
  const int error = errno;
  if (!ok) ::unlink(temp.c_str());
  ::close(fd);
  errno = error;
  return ok;
}

std::unique_ptr<NewFile> NewFile::create(const std::string& name, std::unique_ptr<LineFile>& file) {
  remove_leftovers(name, true);
  std::unique_ptr<NewFile> nf(new NewFile(name, name));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The temporary comes first: a run killed at any moment after the
  // placeholder leaves a temporary beside it, by which the placeholder is
  // known as a leftover.
  nf = open_temporary(std::move(nf), 0666 & ~mask, file);
  if (!nf) return nullptr;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    file.reset();
    nf.reset();  // the temporary goes
    errno = error;
    return nullptr;
  }
  lock_waiting(fd);
  nf->placeholder_ = true;
  nf->placeholder_fd_ = fd;
  nf->expected_ = *state_of(st);
  return nf;
}

std::unique_ptr<NewFile> NewFile::replace(const std::string& name, std::unique_ptr<LineFile>& file) {
  struct stat st {};
  // Only a plain file is replaced, as only plain files are read back.
  if (::stat(name.c_str(), &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  std::string target = name;
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    target = std::filesystem::canonical(name, ec).string();
    if (ec) {
      errno = ec.value();
      return nullptr;
    }
  }
  remove_leftovers(target, false);
  std::unique_ptr<NewFile> nf(new NewFile(name, target));
  nf->expected_ = *state_of(st);
  // Another run's file, not yet its result to keep: the user could not
  // have agreed to replace it, so this run's result takes a free name.
  nf->held_by_another_run_ = held_by_a_live_run(target);
  return open_temporary(std::move(nf), st.st_mode & 07777, file);
}

std::unique_ptr<NewFile> NewFile::open_temporary(std::unique_ptr<NewFile> nf, unsigned mode,
                                                 std::unique_ptr<LineFile>& file) {
  // In the target's own folder, so that the rename cannot cross devices.
  std::string pattern =
      (std::filesystem::path(folder_of(nf->target_)) / (temporary_prefix(nf->target_) + "XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  lock_waiting(fd);  // held as long as the run has the file open
  nf->lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  nf->temp_ = pattern;
  ::fchmod(fd, static_cast<mode_t>(mode));
  file = LineFile::adopt(fd, nf->temp_);
  if (!file) {
    const int error = errno;
    nf.reset();
    errno = error;
    return nullptr;
  }
  file->stop_on_write_failure(nf->name_);
  return nf;
}

NewFile::~NewFile() { discard(); }

void NewFile::discard() {
  if (done_) return;
  done_ = true;
  const int saved = errno;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (placeholder_) {
    // Unlocked too: the placeholder is still known as ours by its state.
    FolderLock lock(folder_of(target_));
    if (entry_state(target_) == expected_) ::unlink(target_.c_str());
  }
  if (placeholder_fd_ >= 0) ::close(placeholder_fd_);
  placeholder_fd_ = -1;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  errno = saved;
}

std::string NewFile::place(LineFile& file) {
  if (done_) return name_;
  if (!file.sync()) throw not_written(name_, file.write_error());
  std::string placed;
  {
    FolderLock lock(folder_of(target_));
    if (!lock.held()) throw not_written(name_, errno);
    const std::optional<State> now = entry_state(target_);
    test_delay("VELMAR_TEST_PLACING_DELAY_MS");
    if (now && *now == expected_ && !held_by_another_run_) {
      if (::rename(temp_.c_str(), target_.c_str()) != 0) throw not_written(name_, errno);
      placed = name_;
    } else if (!now && move_if_free(temp_, target_)) {
      placed = name_;
    } else {
      // Another file took the name while the run went on: it stays, and the
      // result goes under the next free name.
      std::string candidate = target_;
      for (int tries = 1; tries < kFreeNameTries; ++tries) {
        candidate = next_free_name_candidate(candidate);
        if (move_if_free(temp_, candidate)) {
          placed = candidate;
          break;
        }
      }
    }
  }
  // A result under its hidden temporary name would be no result the user
  // could find, and the next run would sweep it away as a leftover.
  if (placed.empty()) {
    discard();
    throw Failure{" >> The new file " + name_ + " was not written: its name and the next " +
                  std::to_string(kFreeNameTries - 1) + " free names were taken during the run"};
  }
  done_ = true;
  if (placeholder_fd_ >= 0) ::close(placeholder_fd_);
  placeholder_fd_ = -1;
  if (lock_fd_ >= 0) hold_until_exit(lock_fd_);
  lock_fd_ = -1;
  return placed;
}

}  // namespace velmar::console
