#include "console/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "console/stop.hpp"

namespace velmar::console {

namespace {

constexpr int kFreeNameTries = 26;

std::optional<NewFile::State> state_of(const struct stat& st) {
  return NewFile::State{FileId{st.st_dev, st.st_ino}, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// What the name itself holds now (a link is not followed).
std::optional<NewFile::State> entry_state(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return state_of(st);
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

}  // namespace

std::string next_free_name_candidate(const std::string& name) {
  if (name.empty()) return "A";
  std::string next = name;
  char& c = next.back();
  if ((c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z') || (c >= '0' && c < '9'))
    ++c;
  else if (c == 'z' || c == 'Z' || c == '9')
    c = 'A';
  else
    next.push_back('A');
  return next;
}

std::unique_ptr<NewFile> NewFile::create(const std::string& name, std::unique_ptr<LineFile>& file) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  std::unique_ptr<NewFile> nf(new NewFile(name, name));
  nf->placeholder_ = true;
  if (!known) return nullptr;  // the placeholder goes with nf
  nf->expected_ = *state_of(st);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return open_temporary(std::move(nf), 0666 & ~mask, file);
}

std::unique_ptr<NewFile> NewFile::replace(const std::string& name, std::unique_ptr<LineFile>& file) {
  struct stat st {};
  // Only a plain file is replaced, as only plain files are read back.
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::string target = name;
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    target = std::filesystem::canonical(name, ec).string();
    if (ec) return nullptr;
  }
  std::unique_ptr<NewFile> nf(new NewFile(name, target));
  nf->expected_ = *state_of(st);
  return open_temporary(std::move(nf), st.st_mode & 07777, file);
}

std::unique_ptr<NewFile> NewFile::open_temporary(std::unique_ptr<NewFile> nf, unsigned mode,
                                                 std::unique_ptr<LineFile>& file) {
  // In the target's own folder, so that the rename cannot cross devices.
  const std::filesystem::path target(nf->target_);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  nf->temp_ = pattern;
  ::fchmod(fd, static_cast<mode_t>(mode));
  file = LineFile::adopt(fd, nf->temp_);
  if (!file) return nullptr;
  file->stop_on_write_failure(nf->name_);
  return nf;
}

NewFile::~NewFile() { discard(); }

void NewFile::discard() {
  if (done_) return;
  done_ = true;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (placeholder_ && entry_state(target_) == expected_) ::unlink(target_.c_str());
}

std::string NewFile::place(LineFile& file) {
  if (done_) return name_;
  if (!file.sync()) throw not_written(name_);
  const std::optional<State> now = entry_state(target_);
  if (now && *now == expected_) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw not_written(name_);
    done_ = true;
    return name_;
  }
  if (!now && move_if_free(temp_, target_)) {
    done_ = true;
    return name_;
  }
  // Another file took the name while the run went on: it stays, and the
  // result goes under the next free name.
  std::string candidate = target_;
  for (int tries = 0; tries < kFreeNameTries; ++tries) {
    candidate = next_free_name_candidate(candidate);
    if (move_if_free(temp_, candidate)) {
      done_ = true;
      return candidate;
    }
  }
  done_ = true;  // no free name: the result stays under its temporary name
  return temp_;
}

}  // namespace velmar::console
