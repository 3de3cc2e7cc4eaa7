#include "files/unit.hpp"

#include <cstdio>
#include <string>

namespace velmar::console {

void discard(Unit& u) {
  if (u.pending) {
    u.pending.reset();  // removes the temporary and the placeholder
    u.file.reset();
    return;
  }
  if (!u.file) return;
  std::string path = u.file->is_scratch() ? std::string() : u.file->path();
  u.file.reset();
  if (!path.empty()) std::remove(path.c_str());
}

}  // namespace velmar::console
