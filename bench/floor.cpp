// The floor a whole run is measured against: what any program that reads the
// data file twice line by line and writes the new file must spend.
//   velmar_floor DATA NEW BYTES    reads DATA twice, writes BYTES bytes to NEW
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: velmar_floor DATA NEW BYTES\n");
    return 2;
  }
  char line[8192];
  unsigned long sum = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
      std::perror(argv[1]);
      return 1;
    }
    while (std::fgets(line, sizeof line, in)) sum += static_cast<unsigned char>(line[0]);
    std::fclose(in);
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  // Lines of the compact layout's width.
  long left = std::strtol(argv[3], nullptr, 10);
  std::memset(line, '7', 78);
  line[78] = '\r';
  line[79] = '\n';
  while (left > 0) {
    const long n = left < 80 ? left : 80;
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
    left -= n;
  }
  std::fclose(out);
  return sum == 1 ? 3 : 0;  // keeps the reading from being optimised away
}
