// The new output file is written under a temporary name in the folder of its
// name and takes that name only when the run has succeeded. Until then the
// name holds what it held: the 0-byte placeholder that keeps a fresh name
// for the run, or the file the user agreed to replace, untouched. Removed,
// or never placed, it leaves the folder as it was.
//
// Runs side by side: the run holds a lock on its temporary and on its
// placeholder for as long as it lives, and every look at what a name holds
// is made in one step with the rename or removal that follows it (under a
// lock on the folder), so no run ever places over or removes another run's
// file. A run's placed result stays locked until the run ends; a file to be
// replaced that a live run holds is left to it, and the result takes the
// next free name. What a killed run left (its temporary, its placeholder) is
// known by its name and by its lock, which no live run holds, and goes.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "files/lines.hpp"

namespace velmar::console {

class NewFile {
 public:
  // The name must not exist yet; null when it does or cannot be created,
  // with errno saying why. The temporary is opened into `file`.
  static std::unique_ptr<NewFile> create(const std::string& name, std::unique_ptr<LineFile>& file);
  // The name holds a plain file the user agreed to replace (a symbolic link
  // is followed, so its target is replaced); null when it does not, with
  // errno saying why (EISDIR, or EINVAL for a FIFO or a device).
  static std::unique_ptr<NewFile> replace(const std::string& name, std::unique_ptr<LineFile>& file);

  ~NewFile();  // removes whatever was not placed
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Puts the written file onto the disk and gives it its name, or, when
  // another file has taken the name meanwhile, the next free name
  // (next_free_name_candidate, the log's rule). Returns the name it now has.
  // Throws Failure when it cannot be written out or given a name.
  std::string place(LineFile& file);

  // Removes the temporary and the placeholder (if it is still ours).
  void discard();

  // The file the name holds for this run (the placeholder, or the file to
  // be replaced): the run must not write over it by another way.
  const FileId& target_id() const { return expected_.id; }

  const std::string& name() const { return name_; }

  // A file as the run last saw it: changed in place or replaced, it is
  // another file.
  struct State {
    FileId id;
    long long size = 0;
    long long mtime_s = 0, mtime_ns = 0;
    bool operator==(const State&) const = default;
  };

 private:
  NewFile(std::string name, std::string target) : name_(std::move(name)), target_(std::move(target)) {}
  static std::unique_ptr<NewFile> open_temporary(std::unique_ptr<NewFile> nf, unsigned mode,
                                                 std::unique_ptr<LineFile>& file);

  std::string name_;    // as given
  std::string target_;  // the path replaced at the end
  std::string temp_;
  State expected_;  // what the target holds now
  bool placeholder_ = false;
  int placeholder_fd_ = -1;           // open, and locked, while the placeholder is ours
  int lock_fd_ = -1;                  // the temporary's lock, kept past its closing
  bool held_by_another_run_ = false;  // the file to be replaced is a live run's
  bool done_ = false;
};

// A whole file written at once under a locked temporary beside `name`,
// put onto the disk, then given the name: only a free one unless `replace`.
// False, with errno saying why, when any step fails; nothing is left then.
bool write_whole_file(const std::string& name, std::string_view bytes, bool replace);

// The environment variable by which a batch tells its runs that it has
// swept their folder (its swept_folder_mark) of killed runs' leftovers.
inline constexpr const char* kSweptFolderVariable = "VELMAR_SWEPT_FOLDER";
std::string swept_folder_mark(const std::string& folder);

// Removes, in one listing, what killed runs left in the folder: each
// temporary (".NAME." and six letters or digits) whose lock is free and
// that has not changed for a second, and the empty, unlocked placeholder
// NAME beside it. With `only_of`, only the leftovers of that name, at any
// age. Returns how many files went.
int sweep_leftovers(const std::string& folder, const std::string& only_of = "");

}  // namespace velmar::console
