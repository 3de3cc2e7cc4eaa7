// The companions on disk: three files beside the log, named after it.
#pragma once
#include <string>
#include <vector>

#include "selection/companions.hpp"
#include "terminal/console.hpp"

namespace velmar::selection {

struct CompanionNames {
  std::string depth, series, picture, series_picture;
};

// Writes bytes to a file created new beside the log, as every companion is:
// a name taken keeps its file and gets a screen line; a file that cannot be
// written whole is removed and gets one. True when it was written.
bool write_companion_file(console::Console& con, const std::string& path, const std::string& bytes);

// For the log "ca533sel.LOG": ca533sel.LOG.depth.csv, ca533sel.LOG.series.csv,
// ca533sel.LOG.svg and ca533sel.LOG.series.svg.
CompanionNames companion_names(const std::string& log_path);

// Writes each companion under its own name, created new: a file that already
// has the name is left as it is and that companion is skipped. Whatever could
// not be written gets one screen line, and the run goes on; last comes the
// line that names the sample depth picture, when it was written. Returns the names of
// the companions written.
std::vector<std::string> write_companions(console::Console& con, const std::string& log_path,
                                          const SelectionSummary& summary);

}  // namespace velmar::selection
