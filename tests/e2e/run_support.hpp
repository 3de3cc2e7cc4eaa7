// Runs build/velmar in a fresh folder (HOME pointing there) with replies on
// standard input, and reads back what it left.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The sanitizer runtimes open descriptors of their own, so tests that take
// every descriptor away cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define VELMAR_UNDER_SANITIZER 1
#else
#define VELMAR_UNDER_SANITIZER 0
#endif

namespace velmar::e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Every name in the folder: what a run left behind, temporaries included.
inline std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The last line of a file (without its CR LF).
inline std::string last_line(const std::string& text) {
  std::string t = text;
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
  const std::size_t at = t.rfind("\r\n");
  return at == std::string::npos ? t : t.substr(at + 2);
}

struct Outcome {
  fs::path dir;
  int status = -1;
  std::string screen;
  std::string file(const std::string& name) const { return read_file(dir / name); }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
  std::set<std::string> names() const { return names_in(dir); }
};

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "velmar-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  void copy_in(const fs::path& from, const std::string& as = "") const {
    fs::copy_file(from, dir_ / (as.empty() ? from.filename().string() : as), fs::copy_options::overwrite_existing);
  }

  // Runs the program with the replies; a time limit keeps a hang from
  // stalling the suite.
  Outcome run(const std::string& replies, const std::string& args = "") const {
    write_file(dir_ / ".replies", replies);
    std::string cmd = "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' timeout 60 '" VELMAR_BINARY "' " +
                      args + " < .replies > .screen 2>&1";
    int rc = std::system(cmd.c_str());
    Outcome r;
    r.dir = dir_;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.screen = read_file(dir_ / ".screen");
    fs::remove(dir_ / ".replies");
    fs::remove(dir_ / ".screen");
    return r;
  }

 private:
  fs::path dir_;
};

inline fs::path shared_data(const std::string& name) { return fs::path(VELMAR_SHARED_DATA) / name; }
inline fs::path e2e_path(const std::string& rel) { return fs::path(VELMAR_SOURCE_DIR) / "tests/e2e" / rel; }

}  // namespace velmar::e2e
