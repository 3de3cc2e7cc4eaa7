/*
 * Forms each companion whole in memory, then puts it in a file that must not exist yet. A writer
 * turns the summary into bytes, the bytes go to the new file, and the outcome comes back as a
 * value, which becomes a screen line when it is a failure. One failure does not stop the
 * companions after it.
 */
#include "selection/companion_files.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sstream>

#include "files/lines.hpp"
#include "files/stop.hpp"
#include "format/layout.hpp"

namespace velmar::selection {

namespace {

enum class Outcome { kWritten, kNameTaken, kFailed };

struct Written {
  Outcome outcome;
  int error = 0;  // errno of a failure
};

Written write_new_file(const std::string& path, const std::string& bytes) {
  // Cleared so that an EEXIST left by an earlier call cannot pass for a taken name.
  errno = 0;
  std::unique_ptr<console::LineFile> file = console::LineFile::create_new(path);
  if (!file) return errno == EEXIST ? Written{Outcome::kNameTaken} : Written{Outcome::kFailed, errno};
  file->write_raw(bytes);
  if (file->flush()) return {Outcome::kWritten};
  // Read before reset() destroys the object that holds it; the caller then reports the write's
  // error, whatever remove() does to errno.
  const int error = file->write_error();
  // Part of a table is worse than none: the file is ours, so it goes.
  file.reset();
  std::remove(path.c_str());
  return {Outcome::kFailed, error};
}

template <class Writer>
bool companion(console::Console& con, const std::string& path, const SelectionSummary& summary, Writer writer) {
  std::ostringstream bytes;
  writer(bytes, summary);
  return write_companion_file(con, path, bytes.str());
}

}  // namespace

bool write_companion_file(console::Console& con, const std::string& path, const std::string& bytes) {
  const Written written = write_new_file(path, bytes);
  switch (written.outcome) {
    case Outcome::kWritten: return true;
    case Outcome::kNameTaken:
      console::write(con.screen, "A", " >> " + path + " not written: a file of that name exists");
      return false;
    case Outcome::kFailed: break;
  }
  console::write(con.screen, "A", " >> " + path + " could not be written" + console::system_reason(written.error));
  return false;
}

// The values follow the field order of CompanionNames: depth, series, picture, series_picture. All
// are strings, so a changed order would still compile and swap the names.
CompanionNames companion_names(const std::string& log_path) {
  return {log_path + ".depth.csv", log_path + ".series.csv", log_path + ".svg", log_path + ".series.svg"};
}

std::vector<std::string> write_companions(console::Console& con, const std::string& log_path,
                                          const SelectionSummary& summary) {
  const CompanionNames names = companion_names(log_path);
  std::vector<std::string> written;
  if (companion(con, names.depth, summary, write_depth_csv)) written.push_back(names.depth);
  if (companion(con, names.series, summary, write_series_csv)) written.push_back(names.series);
  if (companion(con, names.series_picture, summary, write_series_svg)) written.push_back(names.series_picture);
  // Kept last so that its screen line follows any failure lines of the others; the returned names
  // therefore have the series picture before this one.
  if (companion(con, names.picture, summary, write_depth_svg)) {
    written.push_back(names.picture);
    console::write(con.screen, "A", " Sample depth picture: " + names.picture);
  }
  return written;
}

}  // namespace velmar::selection
