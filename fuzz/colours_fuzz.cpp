// COLORS "I": the colour file read at start-up, from a private HOME.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/colours.hpp"
#include "fuzz_support.hpp"

namespace {

const std::string& home() {
  // Made on the first call and kept for the process, so all inputs share one folder.
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  const std::string path = home() + "/ORV.INI";
  // Opening for writing empties the file, so nothing COLORS saved for an earlier input remains.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  fuzz::Session s;
  s.con.colour_dirs_home = home();
  fuzz::normal_ends([&] {
    console::COLORS(s.con, 'I');
    // The digits are picked at fixed positions up to index 9 when the colours are saved, so each
    // field must keep its full width.
    for (const std::string* field : {&s.con.colours.text, &s.con.colours.typing, &s.con.colours.restore})
      if (field->size() != 11) std::abort();
  });
  return 0;
}
