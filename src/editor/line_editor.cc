#include "editor/line_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/line_state.h"
#include "error/numbered_error.h"

namespace veldrask::editor {

namespace {

using console::CursorShape;
using console::EditorConsole;
using console::kColumns;
using console::kRows;
using console::kTextRows;

// Cursor shapes while a key is awaited: an underline on the bottom scan line
// in overwrite mode, the lower half of the cell in insert mode.
constexpr CursorShape kOverwriteCursor{7, 7};
constexpr CursorShape kInsertCursor{4, 7};

// Keeps the edited line on the screen, drawn through the console's echo.
// The line is laid out in rows of kColumns cells that begin at the start of
// the row where the line starts: position p lies in cell (start column - 1 +
// p) of that layout. Each layout row has its screen row; a new one is taken
// by a line end from the last one, and the rows in the text area move up
// whenever that scrolls it. The screen's own wrap is never relied on: the
// cursor is placed before the first byte of every row.
class LineView {
 public:
  explicit LineView(EditorConsole& console)
      : console_(console),
        // With both streams redirected the line is shown nowhere.
        echo_(console.stdin_is_console() || console.stdout_is_console()) {
    if (!echo_) return;
    // Position 0 is where the next character would go: in the pending wrap
    // that is the column after the last, the start of the next layout row.
    rows_.push_back(console.cursor_row());
    start_column_ = console.write_column();
  }

  // Writes the bytes of `text` from `from` to its end again, then `blanks`
  // blanks where the lost bytes stood.
  void draw(const std::string& text, int from, int blanks) {
    if (!echo_) return;
    const int length = static_cast<int>(text.size());
    const int end = length + blanks;
    for (int p = from; p < end; ++p) {
      const int index = cell_index(p);
      if (p == from || index % kColumns == 0) place(index);
      const std::uint8_t byte = p < length ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(p)]) : ' ';
      console_.echo_char(byte);
    }
  }

  // Puts the cursor on the cell of `position`; a position past the last
  // column of a row is the first cell of the next one, so the cursor always
  // stands on a cell.
  void place_at(int position) {
    if (echo_) place(cell_index(position));
  }

 private:
  int cell_index(int position) const { return start_column_ - 1 + position; }

  void place(int index) {
    const std::size_t layout_row = static_cast<std::size_t>(index / kColumns);
    while (rows_.size() <= layout_row) add_row();
    console_.move_cursor(std::clamp(rows_[layout_row], 1, kRows), index % kColumns + 1);
  }

  void add_row() {
    console_.move_cursor(std::clamp(rows_.back(), 1, kRows), 1);
    if (console_.echo_line_end()) {
      for (int& row : rows_) {
        if (row <= kTextRows) --row;
      }
    }
    rows_.push_back(console_.cursor_row());
  }

  EditorConsole& console_;
  const bool echo_;
  std::vector<int> rows_;
  int start_column_ = 1;
};

// One edit of one line, from the first key to the accepted line.
class LineEdit {
 public:
  LineEdit(EditorConsole& console, console::KeySource& keys)
      : console_(console), keys_(keys), from_stdin_(!console.stdin_is_console()), view_(console) {}

  text::Text run() {
    view_.place_at(0);
    for (;;) {
      const KeyAction key = next_key();
      if (key.action == Action::kStore && !from_stdin_) {
        if (handle_typed_characters(key)) return accept();
        continue;
      }
      if (handle(key)) return accept();
    }
  }

 private:
  KeyAction next_key() {
    console_.show_cursor(line_.insert_mode() ? kInsertCursor : kOverwriteCursor);
    const std::optional<PcKey> key = keys_.next_key();
    console_.hide_cursor();
    if (!key) {
      view_.place_at(line_.length());
      raise_error(err::kInputPastEndOfFile);
    }
    return from_stdin_ ? classify_stdin_byte(key->char_code) : classify_key(*key);
  }

  // A typed character, with the characters typed ahead behind it: stored as
  // one group and drawn once. Where the line is full, the group keeps what
  // fits and rings the bell for the rest, so that a long paste keeps its
  // first bytes in order. Returns true when a key after the group accepted
  // the line.
  bool handle_typed_characters(KeyAction first) {
    std::string group(1, static_cast<char>(first.byte));
    std::optional<KeyAction> after;
    while (static_cast<int>(group.size()) < kTypeAheadGroup && keys_.key_waiting()) {
      const std::optional<PcKey> key = keys_.next_key();
      if (!key) break;
      const KeyAction next = classify_key(*key);
      if (next.action == Action::kStore) {
        group.push_back(static_cast<char>(next.byte));
      } else if (next.action != Action::kIgnore && next.action != Action::kNoEffect) {
        after = next;
        break;
      }
    }
    show(line_.store_typed(group));
    return after && handle(*after);
  }

  // Applies one key; true when it accepted the line.
  bool handle(KeyAction key) {
    if (key.action == Action::kAccept) return true;
    if (key.action == Action::kUserBreak) {
      view_.place_at(line_.length());
      keys_.user_break();
      return false;
    }
    show(line_.apply(key));
    return false;
  }

  void show(Redraw redraw) {
    if (redraw.bell) console_.ring_bell();
    if (redraw.changed()) view_.draw(line_.text(), redraw.from, redraw.blanks);
    view_.place_at(line_.position());
  }

  text::Text accept() {
    line_.apply({Action::kAccept});  // Enter leaves insert mode
    // The text from the cursor on is written once more, and the cursor goes
    // back where it stood: what follows the line starts from that row.
    view_.draw(line_.text(), line_.position(), 0);
    view_.place_at(line_.position());
    console_.hide_cursor();
    console_.write_to_redirected_stdout(line_.text());
    return line_.text();
  }

  EditorConsole& console_;
  console::KeySource& keys_;
  const bool from_stdin_;
  LineState line_;
  LineView view_;
};

}  // namespace

text::Text run_line_editor(EditorConsole& console, console::KeySource& keys) {
  LineEdit edit(console, keys);
  return edit.run();
}

text::Text edit_line(EditorConsole& console) { return run_line_editor(console, console); }

}  // namespace veldrask::editor
