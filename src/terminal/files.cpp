#include "terminal/files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/stop.hpp"
#include "format/text.hpp"
#include "terminal/reply.hpp"

namespace velmar::console {

namespace {

constexpr std::size_t kWorkingName = 40;  // grows for a longer name
constexpr std::size_t kDefaultNameField = 20;

enum class OpenMode { Existing, New, Replace };
enum class Opened { Yes, No, IsInput };

// A new file closed takes its name (or the next free one, said on the
// screen and in the log).
void place_new_file(Console& con, Unit& u) {
  if (u.file) {
    const std::string placed = u.pending->place(*u.file);
    con.placed.push_back(placed);
    if (placed != u.pending->name()) {
      const std::string note = ">> " + shown_name(u.pending->name()) +
                               " was taken by another file during the run; the new file is " + shown_name(placed);
      const Records said = records("A", note);
      con.screen.put(on_screen(said));
      if (con.run_log) con.run_log->put(said);
    }
  }
  u.pending.reset();  // removes what was not placed
  u.file.reset();
}

void disconnect(Console& con, int unit, bool delete_file) {
  auto it = con.units.find(unit);
  if (it == con.units.end()) return;
  if (delete_file) {
    discard(it->second);
    return;
  }
  if (it->second.pending) {
    place_new_file(con, it->second);
    return;
  }
  it->second.file.reset();  // a scratch file vanishes here
}

// The new file must never be one of the files the run reads.
bool is_input_of_run(const Console& con, int unit, const std::string& path) {
  const std::optional<FileId> id = file_id_of(path);
  if (!id) return false;
  for (const auto& [number, u] : con.units)
    if (number != unit && u.file && !u.pending && !u.file->is_scratch() && u.file->id() == id) return true;
  return false;
}

// Why a name was refused: the system's reason, or, for what is refused
// here because only plain files are opened (a FIFO, a device), ours.
std::string refusal_reason(const std::string& path, int error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "Not a plain file";
  }
  return std::strerror(error);
}

void say_why(Console& con, const std::string& path, int error) {
  write(con.screen, "A", " >> " + path + ": " + refusal_reason(path, error));
}

// Only a plain file that is there can be overwritten; for a missing or
// read-only folder, a dangling link or a folder the user needs another name.
bool overwriting_can_help(const std::string& path, int error) {
  struct stat st {};
  return error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void connect_scratch(Console& con, int unit) {
  Unit& u = con.unit(unit);
  u.pending.reset();
  u.file.reset();
  u.file = LineFile::scratch();
  if (!u.file) throw no_scratch_file(errno);
}

std::string strip(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

// While a file name is asked for, Tab at the terminal completes one.
class FileNameQuestion {
 public:
  explicit FileNameQuestion(Keyboard& k) : keyboard_(k), was_(k.file_names) { k.file_names = true; }
  ~FileNameQuestion() { keyboard_.file_names = was_; }
  FileNameQuestion(const FileNameQuestion&) = delete;
  FileNameQuestion& operator=(const FileNameQuestion&) = delete;

 private:
  Keyboard& keyboard_;
  bool was_;
};

// A blank name is asked for at the terminal, unless the command line still
// holds an argument not taken before.
std::string name_for_blank(Console& con, int unit) {
  for (;;) {
    if (con.next_arg < con.args.size()) {
      std::string a = strip(con.args[con.next_arg++]);
      if (!a.empty()) return a;
      continue;
    }
    if (con.answers) throw Failure{" >> No file name was given for unit " + std::to_string(unit)};
    con.screen.end_line();
    write(con.screen, "1X, A", "File name missing or blank - please enter file name");
    write(con.screen, "1X, A, $", "UNIT " + std::to_string(unit) + "? ");
    con.screen.before_read();
    std::string line;
    {
      FileNameQuestion asking(con.keyboard);
      line = con.keyboard.read_line();
    }
    con.screen.after_read();
    std::string name = strip(line);
    if (!name.empty()) return name;
  }
}

// Opens the working name, as typed, on the unit; a blank name is asked for
// and written back into the working name. A new file is refused when it is
// one of the run's inputs. `error` says why an open failed. A `whole` name
// keeps its blanks at the end: it was given, not typed into a field.
Opened open_named(Console& con, int unit, std::string& working, OpenMode mode, int& error, bool whole = false) {
  std::string path = whole ? working : trimmed(working);
  if (path.empty()) {
    path = name_for_blank(con, unit);
    working = fixed(path, std::max(kWorkingName, path.size()));
  }
  Unit& u = con.unit(unit);
  if (mode == OpenMode::Existing) {
    std::unique_ptr<LineFile> f = LineFile::open_existing(path);
    if (!f) {
      error = errno;
      return Opened::No;
    }
    u.pending.reset();
    u.file = std::move(f);
    return Opened::Yes;
  }
  if (is_input_of_run(con, unit, path)) {
    write(con.screen, "A", " >> " + path + " is an input file of this run; give another name for the new file");
    return Opened::IsInput;
  }
  std::unique_ptr<LineFile> f;
  std::unique_ptr<NewFile> pending = mode == OpenMode::New ? NewFile::create(path, f) : NewFile::replace(path, f);
  if (!pending) {
    error = errno;
    return Opened::No;
  }
  u.pending.reset();
  u.file = std::move(f);
  u.pending = std::move(pending);
  return Opened::Yes;
}

// The caller's name field (`field` characters, longer for a longer name)
// follows the name finally given, so that the log and its header name the
// file that was really written. False when the name given is one of the
// run's inputs: the dialogue starts again.
bool create_output(Console& con, int unit, std::string& working, std::string& name, std::size_t field) {
  int error = 0;
  Opened opened = open_named(con, unit, working, OpenMode::New, error);
  for (;;) {
    if (opened == Opened::Yes) return true;
    if (opened == Opened::IsInput) return false;
    const std::string path = trimmed(working);
    write(con.screen, "' Cannot open new file ', A, I6", path, unit);
    say_why(con, path, error);
    bool overwrite = false;
    if (overwriting_can_help(path, error)) {
      write(con.screen, "A", " Overwrite existing file or give new file name");
      std::string answer(1, ' ');
      ASKRPL(con, "Overwrite existing file?  <Y>/N", answer);
      overwrite = answer[0] != 'N';
    }
    if (!overwrite) {
      {
        FileNameQuestion asking(con.keyboard);
        ASKRPL(con, "$  ... Name of NEW file to create", working, ReplyField::Grows);
      }
      name = fit(working, field);
      const bool blank = trimmed(working).empty();
      // The new name is a new file too: an existing one is offered for
      // overwriting again, never replaced unasked.
      opened = open_named(con, unit, working, OpenMode::New, error);
      if (blank) name = fit(working, field);
      continue;
    }
    opened = open_named(con, unit, working, OpenMode::Replace, error);
  }
}

// The question's answer given beforehand, as if typed into the working name.
const std::string& answer_for(const FileAnswers& a, std::string_view act) {
  if (act == "?O") return a.data_name;
  if (act == "?N") return a.report_name;
  return a.new_name;
}

// The new file without the overwrite dialogue: an existing file is replaced
// only when the answers allow it, and every refusal ends the run.
void create_answered_output(Console& con, int unit, std::string& working) {
  int error = 0;
  Opened opened = open_named(con, unit, working, OpenMode::New, error, true);
  const std::string& path = working;
  if (opened == Opened::No && error == EEXIST && con.answers->overwrite && overwriting_can_help(path, error))
    opened = open_named(con, unit, working, OpenMode::Replace, error, true);
  else if (opened == Opened::No && error == EEXIST && overwriting_can_help(path, error))
    throw Failure{" >> " + path + " exists; --overwrite replaces it"};
  if (opened == Opened::IsInput) throw Failure{" >> " + path + " is an input file of this run"};
  if (opened == Opened::No) throw Failure{" >> Cannot create " + path + ": " + refusal_reason(path, error)};
}

// OPENFL's questions answered beforehand: nothing is shown or asked. The
// name is opened as given, whole and with its blanks: nobody typed it into
// a field, and a name cut or closed up would open another file.
void open_answered(Console& con, int unit, std::string& name, std::string_view act) {
  std::string working = answer_for(*con.answers, act);
  name = fit(working, name.size());
  if (working.empty()) {
    connect_scratch(con, unit);
    return;
  }
  if (act == "?L") {
    create_answered_output(con, unit, working);
    return;
  }
  int error = 0;
  if (open_named(con, unit, working, OpenMode::Existing, error, true) != Opened::Yes)
    throw Failure{" >> Cannot open " + working + ": " + refusal_reason(working, error)};
  if (act == "?N") return;
  con.unit(unit).format_code = code::Unknown;
  if (con.format_dialog) con.format_dialog(con, unit);
}

}  // namespace

void OPENFL(Console& con, int unit, std::string& name, int record_length, std::string_view action) {
  (void)record_length;  // lines are cut at kMaxRecord whatever is asked
  const std::string_view act = action.substr(0, std::min<std::size_t>(2, action.size()));
  if (act == ">R") {
    rewind_unit(con, unit);
    return;
  }
  if (act == ">C" || act == ">D") {
    disconnect(con, unit, act == ">D");
    return;
  }
  if (act == "*S") {
    connect_scratch(con, unit);
    return;
  }
  if (act != "?O" && act != "?N" && act != "?L") return;

  const std::string role(action.size() > 2 ? action.substr(2) : std::string_view());
  const bool output = act == "?L";
  if (name.empty()) name = std::string(kDefaultNameField, ' ');
  if (con.answers) {
    open_answered(con, unit, name, act);
    return;
  }
  const std::size_t field = name.size();
  for (;;) {
    write(con.screen, "/, 1X, A", role);
    std::string working(kWorkingName, ' ');
    {
      FileNameQuestion asking(con.keyboard);
      ASKRPL(con, output ? "$ ... Name  of  NEW  OUTPUT  file" : "$ ... Name of EXISTING INPUT file", working,
             ReplyField::Grows);
    }
    name = fit(working, field);
    // Without a new file the log would have no name but ".LOG": a blank
    // name for it is asked for again, as after the overwrite question. So
    // is one that starts with a blank, which would connect no file at all.
    if (output && working[0] == ' ') working.assign(working.size(), ' ');
    const bool blank_output = output && trimmed(working).empty();
    if (working[0] == ' ' && !blank_output) {
      connect_scratch(con, unit);
      return;
    }
    // The name is opened as typed, blanks inside it and all.
    if (output) {
      if (!create_output(con, unit, working, name, field)) continue;
      if (blank_output) name = fit(working, field);
      return;
    }
    int error = 0;
    if (open_named(con, unit, working, OpenMode::Existing, error) != Opened::Yes) {
      write(con.screen, "' Cannot open file ', A", working);
      say_why(con, trimmed(working), error);
      command_pause(con);
      continue;
    }
    if (act == "?N") return;
    write(con.screen, "/, T17, 'file ', A", working);
    Unit& u = con.unit(unit);
    u.format_code = code::Unknown;
    if (con.format_dialog) con.format_dialog(con, unit);
    if (con.unit(unit).format_code == code::CloseFile) {
      con.unit(unit).format_code = code::NoLayout;
      close_unit(con, unit);
      continue;
    }
    return;
  }
}

void rewind_unit(Console& con, int unit) {
  auto it = con.units.find(unit);
  if (it != con.units.end() && it->second.file) it->second.file->rewind();
}

void close_unit(Console& con, int unit) { disconnect(con, unit, false); }

bool is_file_of_run(const Console& con, const std::string& path) {
  const std::optional<FileId> id = file_id_of(path);
  if (!id) return false;
  for (const auto& [number, u] : con.units) {
    if (u.file && !u.file->is_scratch() && u.file->id() == id) return true;
    if (u.pending && u.pending->target_id() == *id) return true;
  }
  return false;
}

}  // namespace velmar::console
