// FMTID and SHOWLN on arbitrary file text; both must leave the file rewound.
#include <cstdlib>

#include "datafiles/format_dialog.hpp"
#include "datafiles/layouts.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::Session s;
  auto file = console::LineFile::from_text(fuzz::as_text(data, size));
  if (!file) return 0;
  fuzz::normal_ends([&] {
    char code = datafiles::FMTID(s.con, *file);
    // A blank and T are accepted as they are; any other code must have an entry in layout_of.
    if (code != ' ' && code != 'T' && datafiles::layout_of(code) == nullptr) std::abort();
    int shown = datafiles::SHOWLN(s.con, *file, 8);
    if (shown < 0 || shown > 8) std::abort();
    // Line number 0 is the rewound state. A stop or end of input thrown earlier skips this check.
    if (file->line_number() != 0) std::abort();
  });
  return 0;
}
