// COLORS "I": the colour file read at start-up, from a private HOME.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_support.hpp"
#include "terminal/colours.hpp"

namespace {

// A private HOME for the whole process, removed when it ends.
class Home {
 public:
  // mkdtemp replaces the X's inside dir_ itself, so afterwards the member holds the real folder
  // name.
  Home() : dir_((std::filesystem::temp_directory_path() / "velmar-fuzz-XXXXXX").string()) {
    if (!::mkdtemp(dir_.data())) std::abort();
  }
  // The error_code form reports a failed removal without throwing out of the destructor.
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would remove the folder while the other object still names it.
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

const std::string& home() {
  // Made on the first input, shared by all later ones and removed at normal process exit.
  static const Home dir;
  return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  const std::string path = home() + "/ORV.INI";
  // Opening with "wb" empties the file, so nothing of a longer earlier input remains behind this
  // one.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  fuzz::Session s;
  // Has to be set before COLORS runs, so that the lookup goes to the private folder.
  s.con.colour_dirs_home = home();
  fuzz::normal_ends([&] {
    console::COLORS(s.con, 'I');
    for (const std::string* field : {&s.con.colours.text, &s.con.colours.typing, &s.con.colours.restore})
      if (field->size() != 11) std::abort();
  });
  return 0;
}
