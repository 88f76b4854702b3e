#include "console/line_editor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/line_editor_driver.h"
#include "console/line_editor_state.h"
#include "termination/error.h"
#include "termination/termination.h"

namespace veldrask::console {

namespace editing {

namespace {

// Cursor shapes while a key is awaited: an underline on the bottom scan line
// in overwrite mode, the lower half of the cell in insert mode.
constexpr CursorShape kOverwriteCursor{7, 7};
constexpr CursorShape kInsertCursor{4, 7};

// Keeps the edited line on the screen. Position p of the line lies in the
// cell (start_column - 1 + p) cells after the start of start_row, rows being
// kColumns cells long; the start row moves up whenever the text area scrolls
// under the line.
class LineView {
 public:
  explicit LineView(Console& console)
      : console_(console),
        // With both streams redirected the line is shown nowhere.
        echo_(console.stdin_is_console() || console.stdout_is_console()),
        screen_only_(!console.stdout_is_console()) {
    if (!echo_) return;
    start_row_ = console.screen().row();
    start_column_ = console.screen().column();
    if (start_column_ > kColumns) {
      // The prompt ended in the last column: the line starts on the next row.
      start_column_ = 1;
      if (start_row_ >= kTextRows) {
        console.scroll_text_area();
        start_row_ = kTextRows;
      } else {
        ++start_row_;
      }
    }
  }

  // Writes the bytes of `text` from `from` to its end again, then `blanks`
  // blanks where the lost bytes stood.
  void draw(const std::string& text, int from, int blanks) {
    if (!echo_) return;
    place_at(from);
    const int length = static_cast<int>(text.size());
    for (int p = from; p < length; ++p) emit(p, static_cast<std::uint8_t>(text[static_cast<std::size_t>(p)]));
    for (int i = 0; i < blanks; ++i) emit(length + i, ' ');
  }

  // Puts the cursor on the cell of `position`. A position just past the
  // last column of the bottom row of the text area scrolls the text area, so
  // that the cursor always stands on a cell.
  void place_at(int position) {
    if (!echo_) return;
    const int index = start_column_ - 1 + position;
    int row = start_row_ + index / kColumns;
    const int column = index % kColumns + 1;
    if (start_row_ <= kTextRows) {
      while (row > kTextRows) {
        console_.scroll_text_area();
        --start_row_;
        --row;
      }
    }
    console_.place_cursor(std::clamp(row, 1, kRows), column);
  }

 private:
  void emit(int position, std::uint8_t byte) {
    if (screen_only_) {
      console_.screen_put_char(byte);
    } else {
      console_.put_char(byte);
    }
    // The byte went to the cell just left of the cursor; when the console
    // scrolled to make room for it, the line's start row moved up with the
    // text.
    const int index = start_column_ - 1 + position;
    start_row_ = console_.screen().row() - index / kColumns;
  }

  Console& console_;
  const bool echo_;
  const bool screen_only_;
  int start_row_ = 1;
  int start_column_ = 1;
};

class Session {
 public:
  Session(Console& console, Keyboard& keyboard, const std::function<void()>& user_break)
      : console_(console),
        keyboard_(keyboard),
        user_break_(user_break),
        from_stdin_(!console.stdin_is_console()),
        view_(console) {}

  text::Text run() {
    view_.place_at(0);
    for (;;) {
      const KeyAction key = next_key();
      if (key.action == Action::store && !from_stdin_) {
        if (handle_typed_characters(key)) return accept();
        continue;
      }
      if (handle(key)) return accept();
    }
  }

 private:
  KeyAction next_key() {
    const CursorShape shape = line_.insert_mode() ? kInsertCursor : kOverwriteCursor;
    console_.show_cursor(shape.first_line, shape.last_line);
    if (from_stdin_) {
      const std::optional<PcKey> key = console_.read_stdin_key();
      console_.hide_cursor();
      if (!key) {
        view_.place_at(line_.length());
        raise_error(err::kInputPastEndOfFile);
      }
      return classify_stdin_byte(key->char_code);
    }
    const PcKey key = keyboard_.read_key();
    console_.hide_cursor();
    return classify_key(key);
  }

  // A typed character, with the characters typed ahead behind it: stored as
  // one group and drawn once. Returns true when a key after the group
  // accepted the line.
  bool handle_typed_characters(KeyAction first) {
    std::string group(1, static_cast<char>(first.byte));
    std::optional<KeyAction> after;
    while (static_cast<int>(group.size()) < kTypeAheadGroup && keyboard_.key_waiting()) {
      const KeyAction next = classify_key(keyboard_.read_key());
      if (next.action == Action::store) {
        group.push_back(static_cast<char>(next.byte));
      } else if (next.action != Action::ignore && next.action != Action::no_effect) {
        after = next;
        break;
      }
    }
    show(line_.store(group));
    return after && handle(*after);
  }

  // Applies one key; true when it accepted the line.
  bool handle(KeyAction key) {
    if (key.action == Action::accept) return true;
    if (key.action == Action::user_break) {
      view_.place_at(line_.length());
      user_break_();
      return false;
    }
    show(line_.apply(key));
    return false;
  }

  void show(Redraw redraw) {
    if (redraw.bell) console_.sound_bell();
    if (redraw.changed()) view_.draw(line_.text(), redraw.from, redraw.blanks);
    view_.place_at(line_.position());
  }

  text::Text accept() {
    line_.set_overwrite();
    // The text from the cursor on is written once more, and the cursor goes
    // back where it stood: what follows the line starts from that row.
    view_.draw(line_.text(), line_.position(), 0);
    view_.place_at(line_.position());
    console_.hide_cursor();
    console_.write_to_redirected_stdout(line_.text());
    return line_.text();
  }

  Console& console_;
  Keyboard& keyboard_;
  const std::function<void()>& user_break_;
  const bool from_stdin_;
  LineState line_;
  LineView view_;
};

}  // namespace

PcKey ConsoleKeyboard::read_key() {
  console_.present();
  return console_.read_key();
}

text::Text run_line_editor(Console& console, Keyboard& keyboard, const std::function<void()>& user_break) {
  Session session(console, keyboard, user_break);
  return session.run();
}

}  // namespace editing

text::Text edit_line(Console& console, termination::Termination& termination) {
  editing::ConsoleKeyboard keyboard(console);
  const std::function<void()> user_break = [&termination] { termination.break_stop(); };
  return editing::run_line_editor(console, keyboard, user_break);
}

}  // namespace veldrask::console
