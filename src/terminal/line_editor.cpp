/*
 * Edits replies in place at a terminal through libedit when VELMAR_LINE_EDITING is set; without
 * it, the factory at the end just returns null. read() stores the prompt and the completion flag
 * in the object, then el_wgets calls back into the static functions, which find that object again
 * through the client data. Typed bytes are decoded into a queue of wide characters on the way in,
 * and the finished line is turned back into bytes on the way out.
 */
#include "terminal/line_editor.hpp"

#if VELMAR_LINE_EDITING

#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <deque>

#include "files/signals.hpp"
#include "terminal/line_text.hpp"

namespace velmar::console {

namespace {

constexpr wchar_t kPromptEscape = L'\1';

class EditLineEditor final : public LineEditor {
 public:
  EditLineEditor() {
    // Wide characters are shown through the locale's encoding.
    std::setlocale(LC_CTYPE, "");
    history_ = history_winit();
    HistEventW ev;
    history_w(history_, &ev, H_SETSIZE, 500);
    // A reply equal to the one just before it is not stored a second time.
    history_w(history_, &ev, H_SETUNIQUE, 1);
    el_ = el_init("velmar", stdin, stdout, stderr);
    // The callbacks are static and have no object of their own: of() gets it from here, so this
    // must be set before a callback can run.
    el_wset(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_EDITOR, "emacs");
    el_wset(el_, EL_HIST, history_w, history_);
    // Text between two of these characters takes no column. read() must hand editor_prompt the
    // same one, or the cursor would be placed wrongly after a coloured prompt.
    el_wset(el_, EL_PROMPT_ESC, &EditLineEditor::prompt_of, kPromptEscape);
    el_wset(el_, EL_GETCFN, &EditLineEditor::next_char);
    // Wide names: libedit keeps them as given (it leaks its own copies of
    // narrow ones).
    el_wset(el_, EL_ADDFN, L"velmar-complete", L"Complete a file name", &EditLineEditor::complete);
    el_set(el_, EL_BIND, "^I", "velmar-complete", nullptr);
    // Home, End and Delete as terminals send them, whatever the terminfo.
    for (const char* home : {"\033[1~", "\033[7~", "\033[H", "\033OH"})
      el_set(el_, EL_BIND, home, "ed-move-to-beg", nullptr);
    for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF"})
      el_set(el_, EL_BIND, end, "ed-move-to-end", nullptr);
    el_set(el_, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  }
  ~EditLineEditor() override {
    el_end(el_);
    history_wend(history_);
  }
  // A copy would end the same two handles twice, and libedit would still call back into the first
  // object.
  EditLineEditor(const EditLineEditor&) = delete;
  EditLineEditor& operator=(const EditLineEditor&) = delete;

  std::optional<std::string> read(std::string_view open_line, bool file_names) override {
    prompt_ = editor_prompt(open_line, kPromptEscape);
    file_names_ = file_names;
    // Characters left over from a reply that was cut short must not begin this one.
    pending_.clear();
    // The editor draws the prompt again from the start of the line.
    std::fputs("\r", stdout);
    int count = 0;
    const wchar_t* got = el_wgets(el_, &count);
    // Just pressing Enter gives a count of 1 (the line end) and so an empty reply, not nullopt.
    // Nullopt covers both a signal and the end of input; Keyboard::read_line tells them apart.
    if (got == nullptr || count <= 0) return std::nullopt;
    std::wstring line(got, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == L'\n') line.pop_back();
    if (!line.empty()) {
      HistEventW ev;
      history_w(history_, &ev, H_ENTER, line.c_str());
    }
    return to_bytes(line);
  }

 private:
  static EditLineEditor& of(EditLine* el) {
    void* self = nullptr;
    el_wget(el, EL_CLIENTDATA, &self);
    return *static_cast<EditLineEditor*>(self);
  }

  // The pointer leads into prompt_, so prompt_ must not change while el_wgets runs.
  static wchar_t* prompt_of(EditLine* el) { return of(el).prompt_.data(); }

  // Reads the terminal the way the plain keyboard does: a signal wakes the
  // wait, and the reply then ends unread (-1).
  static int next_char(EditLine* el, wchar_t* c) {
    EditLineEditor& self = of(el);
    while (self.pending_.empty()) {
      if (!signals::wait_readable(STDIN_FILENO)) return -1;
      char bytes[8];
      const ssize_t n = ::read(STDIN_FILENO, bytes, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // For libedit 0 means end of file and -1 an error.
      if (n <= 0) return n == 0 ? 0 : -1;
      std::size_t have = 1;
      const auto lead = static_cast<unsigned char>(bytes[0]);
      // The first byte tells the length: 0xC3 asks for 2 bytes, 0xE2 for 3. A stray continuation
      // byte such as 0xA9 counts as 1.
      const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // The rest of a character typed as several bytes arrives with it.
      while (have < want && signals::wait_readable(STDIN_FILENO) && ::read(STDIN_FILENO, bytes + have, 1) == 1) ++have;
      // Bytes that form no valid character come out as one wide character each, so a single pass
      // may queue several.
      for (wchar_t w : from_bytes(std::string_view(bytes, have))) self.pending_.push_back(w);
    }
    *c = self.pending_.front();
    self.pending_.pop_front();
    return 1;
  }

  static unsigned char complete(EditLine* el, int) {
    EditLineEditor& self = of(el);
    if (!self.file_names_) return CC_ERROR;
    const LineInfoW* li = el_wline(el);
    // The text runs up to the cursor only; what stands after it plays no part in the completion.
    const std::wstring typed(li->buffer, li->cursor);
    const Completion c = complete_file_name(to_bytes(typed));
    if (!c.insert.empty()) {
      el_winsertstr(el, from_bytes(c.insert).c_str());
      return CC_REFRESH;
    }
    if (c.choices.empty()) return CC_ERROR;
    std::fputs("\n", stdout);
    for (const std::string& name : c.choices) std::fprintf(stdout, "%s  ", name.c_str());
    std::fputs("\n", stdout);
    // The list has moved the cursor down, so the prompt and the reply are drawn again below it.
    return CC_REDISPLAY;
  }

  EditLine* el_ = nullptr;
  HistoryW* history_ = nullptr;
  std::wstring prompt_;
  bool file_names_ = false;
  std::deque<wchar_t> pending_;
};

}  // namespace

std::unique_ptr<LineEditor> terminal_line_editor() {
  // With either end redirected the caller falls back to plain lines.
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
  return std::make_unique<EditLineEditor>();
}

}  // namespace velmar::console

#else

namespace velmar::console {

std::unique_ptr<LineEditor> terminal_line_editor() { return nullptr; }

}  // namespace velmar::console

#endif
