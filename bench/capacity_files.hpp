// The capacity collection for the benchmarks, written once per process by
// make_capacity.py into a temporary folder (or taken from
// $VELMAR_CAPACITY_DIR, which must hold capacity.* and long/capacity.*).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velmar::bench {

inline std::filesystem::path capacity_dir() {
  static const std::filesystem::path dir = [] {
    if (const char* given = std::getenv("VELMAR_CAPACITY_DIR")) return std::filesystem::path(given);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    const std::filesystem::path script = std::filesystem::path(__FILE__).parent_path() / "make_capacity.py";
    const std::string cmd = "python3 '" + script.string() + "' '" + pattern + "' >/dev/null && python3 '" +
                            script.string() + "' --long '" + pattern + "/long' >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_capacity.py failed");
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// which: 0 the capacity collection (600 series, 4096 years), 1 the same
// with every series long (about 2.4 million rings).
inline std::string capacity_file(int which, const std::string& extension) {
  return (capacity_dir() / (which ? "long" : "") / ("capacity." + extension)).string();
}

}  // namespace velmar::bench
