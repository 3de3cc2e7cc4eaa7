// Runs a fuzz target over saved inputs (files, or every file of folders),
// so past findings stay regression tests in the ordinary test run. With
// --digest first, it prints for each input its path below the folder named
// and a digest of what the readers read from it, for a committed baseline.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// 64-bit FNV-1a: stable across machines and builds.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int first = 1;
  const bool digests = argc > 1 && std::strcmp(argv[1], "--digest") == 0;
  if (digests) ++first;
  // Each input with the name it is reported by.
  std::vector<std::pair<fs::path, std::string>> inputs;
  for (int k = first; k < argc; ++k) {
    fs::path p = argv[k];
    if (fs::is_directory(p)) {
      std::vector<std::pair<fs::path, std::string>> here;
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) here.emplace_back(e.path(), e.path().lexically_relative(p).generic_string());
      std::sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
      inputs.insert(inputs.end(), here.begin(), here.end());
    } else if (fs::exists(p)) {
      inputs.emplace_back(p, p.filename().generic_string());
    }
  }
  // Nothing to replay means the inputs went missing, not that all is well.
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  std::string read;
  for (const auto& [p, name] : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read.clear();
    velmar::fuzz::read_out = digests ? &read : nullptr;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (digests) std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(digest(read)));
  }
  if (!digests) std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
