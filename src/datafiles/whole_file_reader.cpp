/*
 * Parses a file once, keeps all its series in the notes attached to the line source, and hands
 * them out one per call. The notes carry the index of the next series, so successive calls share
 * their state through the file and not through the caller. The file position is moved to match: at
 * the start while series remain, at the end after the last. A place saved with next_whole_series
 * can be restored with go_to_whole_series, even before the file has been parsed.
 */
#include "datafiles/whole_file_reader.hpp"

#include <memory>

#include "datafiles/reading.hpp"
#include "format/text.hpp"

namespace velmar::datafiles {

namespace {

struct WholeFileNotes final : console::LineSource::Notes {
  bool read = false;
  // While series remain the file stands at its start, so that a scan that
  // stops at its capacity sees that more follows; after the last, at its end.
  console::LineSource::Mark start, end;
  bool told = false;
  WholeFile content;
  std::size_t next = 0;  // from 0
};

// Null both when the file has no notes and when its notes are of another type.
WholeFileNotes* whole_notes(const console::LineSource& file) { return dynamic_cast<WholeFileNotes*>(file.notes.get()); }

}  // namespace

void read_whole_file(console::Diagnostics&, console::LineSource& file, SeriesRecord& rec, ValueBuffer& values,
                     MendedTally* tally, WholeFileParser parser) {
  rec.length = 0;
  std::string line;
  rec.tree.clear();
  rec.core.clear();
  rec.decimals = 0;
  WholeFileNotes* n = whole_notes(file);
  // Notes can exist unread: go_to_whole_series creates them with just the index set, which must
  // survive the parse.
  if (n == nullptr || !n->read) {
    // A later pass may come back to a series by its number before the
    // file was read again.
    const std::size_t next = n ? n->next : 0;
    file.rewind();
    auto fresh = std::make_unique<WholeFileNotes>();
    fresh->start = file.mark();
    fresh->content = parser(file);
    // Runs out whatever lines the parser left, so that the end mark is the true end.
    while (file.read_line(line)) {
    }
    fresh->end = file.mark();
    fresh->read = true;
    fresh->next = next;
    n = fresh.get();
    file.notes = std::move(fresh);
  }
  // Without a tally the warnings stay untold, and a later call that brings one still gets them.
  if (tally != nullptr && !n->told) {
    tally->notes.insert(tally->notes.end(), n->content.warnings.begin(), n->content.warnings.end());
    n->told = true;
  }
  if (n->next >= n->content.series.size()) {
    file.go_to(n->end);
    reading::no_series(rec);
    return;
  }
  const WholeSeries& s = n->content.series[n->next++];
  // The index has already moved on: of three series, the first two calls leave the file at its
  // start, the third at its end.
  file.go_to(n->next < n->content.series.size() ? n->start : n->end);
  rec.id = console::fixed(s.name, kIdWidth);
  rec.first_year = s.first_year;
  if (s.values.size() > static_cast<std::size_t>(values.limit())) {
    SeriesRecord named;  // the series' whole name, as its parser gave it
    named.id = s.name;
    reading::over_capacity(named, values);
  }
  values.make_room(static_cast<int>(s.values.size()));
  // Values are stored from 1, and length, zeroed on entry, counts them.
  for (float v : s.values) values[++rec.length] = v;
  rec.tree = s.tree;
  rec.core = s.core;
  rec.decimals = s.decimals;
}

std::string_view without_blanks(std::string_view text) {
  // The byte-order mark goes first; one that follows blanks stays.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\x1a'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

long next_whole_series(const console::LineSource& file) {
  const WholeFileNotes* n = whole_notes(file);
  return n ? static_cast<long>(n->next) + 1 : 0;
}

void go_to_whole_series(console::LineSource& file, long k) {
  WholeFileNotes* n = whole_notes(file);
  if (n == nullptr) {
    auto fresh = std::make_unique<WholeFileNotes>();
    n = fresh.get();
    file.notes = std::move(fresh);
  }
  // k must be at least 1, since 0 would wrap to a huge index.
  n->next = static_cast<std::size_t>(k - 1);
}

void warn_cut_names(WholeFile& read) {
  long cut = 0;
  const std::string* first = nullptr;
  for (const WholeSeries& s : read.series) {
    if (console::trimmed(s.name).size() <= kIdWidth) continue;
    if (cut++ == 0) first = &s.name;
  }
  if (cut == 0) return;
  read.warnings.push_back(">> " + std::to_string(cut) + " names longer than " + std::to_string(kIdWidth) +
                          " characters keep their first " + std::to_string(kIdWidth) +
                          " as identifier; first: " + console::trimmed(*first));
}

}  // namespace velmar::datafiles
