#include "console/line_editor.hpp"

#include <algorithm>
#include <utility>

#include "console/failure.hpp"

namespace ivra::console {

namespace {

using platform::CursorMark;

// Characters that are typed into the line; every other control character is
// an editing key, a bell or nothing.
constexpr bool is_typed(std::uint8_t c) {
  return c == 1 || c == 4 || (c >= 15 && c <= 17) || c == 19 || (c >= 22 && c <= 26) || c >= 32;
}

// Words, for the word moves, are runs of ASCII letters and digits.
constexpr bool is_word(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool word_starts_at(const std::string& text, std::size_t i) {
  return is_word(text[i]) && (i == 0 || !is_word(text[i - 1]));
}

}  // namespace

LineEditor::LineEditor(Console& console, bool echo) : console_(console), echo_(echo) {
  wrap_fix();
}

std::optional<std::string> LineEditor::run() {
  while (!state_.done) {
    if (!state_.batch.empty() && !console_.key_waiting()) put_batch();
    // The wait shows every change before it waits, together with the mark.
    const auto key =
        console_.wait_key(state_.insert_mode ? CursorMark::insert : CursorMark::normal);
    if (!key) return std::nullopt;
    act(*key);
  }
  console_.present();
  return state_.text;
}

void LineEditor::act(KeyEvent key) {
  switch (key.kind) {
    case KeyEvent::Kind::brk:
      put_batch();
      break_line();
    case KeyEvent::Kind::extended:
      act_extended(key.code);
      return;
    case KeyEvent::Kind::character:
      act_character(key.code);
      return;
  }
}

void LineEditor::act_extended(std::uint8_t scan_code) {
  put_batch();
  switch (scan_code) {
    case scan::left:
      state_.insert_mode = false;
      if (state_.cursor > 0) move_left_to(state_.cursor - 1);
      return;
    case scan::right:
      state_.insert_mode = false;
      if (state_.cursor < state_.text.size()) {
        move_right_to(state_.cursor + 1);
      } else {
        type(' ');
      }
      return;
    case scan::ctrl_left:
      word_left();
      return;
    case scan::ctrl_right:
      word_right();
      return;
    case scan::home:
      state_.insert_mode = false;
      home();
      return;
    case scan::end:
      state_.insert_mode = false;
      end();
      return;
    case scan::ctrl_end:
      state_.insert_mode = false;
      erase(state_.cursor, state_.text.size());
      return;
    case scan::del:
      if (state_.cursor < state_.text.size()) erase(state_.cursor, state_.cursor + 1);
      return;
    case scan::insert:
      state_.insert_mode = !state_.insert_mode;
      return;
    default:
      // The function keys carry no text; every other extended key has no
      // action.
      if ((scan_code >= scan::f1 && scan_code <= scan::f10) || scan_code == scan::f11 ||
          scan_code == scan::f12)
        return;
      bell();
      return;
  }
}

void LineEditor::act_character(std::uint8_t c) {
  if (is_typed(c)) {
    type(c);
    return;
  }
  if (c == 0) return;  // a character key never has code 0: nothing to act on
  put_batch();
  switch (c) {
    case 13:
      state_.insert_mode = false;
      enter();
      return;
    case 8:
      backspace();
      return;
    case 29:
      act_extended(scan::left);
      return;
    case 28:
      act_extended(scan::right);
      return;
    case 2:
      word_left();
      return;
    case 6:
      word_right();
      return;
    case 11:
      act_extended(scan::home);
      return;
    case 14:
      act_extended(scan::end);
      return;
    case 5:
      act_extended(scan::ctrl_end);
      return;
    case 27:
    case 21:
      state_.insert_mode = false;
      erase(0, state_.text.size());
      return;
    case 10:
      state_.insert_mode = false;
      return;
    case 9:
      put_in(std::string(8 - state_.cursor % 8, ' '));
      return;
    case 18:
      act_extended(scan::insert);
      return;
    case 20:
      console_.set_function_key_row(!console_.function_key_row());
      return;
    case 3:
      break_line();
    default:  // 7, 12, 30, 31
      bell();
      return;
  }
}

void LineEditor::type(std::uint8_t c) {
  if (state_.batch.size() == LineState::max_batch) put_batch();
  state_.batch += static_cast<char>(c);
}

void LineEditor::put_batch() {
  if (state_.batch.empty()) return;
  const std::string chars = std::move(state_.batch);
  state_.batch.clear();
  put_in(chars);
}

void LineEditor::put_in(std::string_view chars) {
  std::string& text = state_.text;
  const std::size_t at = state_.cursor;
  const std::size_t old_size = text.size();
  const std::size_t new_size =
      state_.insert_mode ? old_size + chars.size() : std::max(old_size, at + chars.size());
  if (new_size > LineState::max_text) {
    bell();  // the whole batch is refused: a line is never cut short silently
    return;
  }
  if (state_.insert_mode) {
    text.insert(at, chars);
  } else {
    text.replace(at, std::min(chars.size(), old_size - at), chars);
  }
  state_.cursor = at + chars.size();
  redraw(at, at, old_size);
}

void LineEditor::backspace() {
  if (state_.cursor > 0) {
    erase(state_.cursor - 1, state_.cursor);
  } else if (!state_.text.empty()) {
    erase(0, 1);
  }
}

void LineEditor::erase(std::size_t from, std::size_t to) {
  const std::size_t screen_at = state_.cursor;
  const std::size_t old_size = state_.text.size();
  state_.text.erase(from, to - from);
  state_.cursor = from;
  redraw(screen_at, from, old_size);
}

void LineEditor::word_left() {
  state_.insert_mode = false;
  std::size_t i = state_.cursor;
  while (i > 0 && !word_starts_at(state_.text, i - 1)) --i;
  move_left_to(i > 0 ? i - 1 : 0);
}

void LineEditor::word_right() {
  state_.insert_mode = false;
  std::size_t i = state_.cursor + 1;
  while (i < state_.text.size() && !word_starts_at(state_.text, i)) ++i;
  move_right_to(std::min(i, state_.text.size()));
}

void LineEditor::move_left_to(std::size_t index) {
  step_back(state_.cursor - index);
  state_.cursor = index;
}

void LineEditor::move_right_to(std::size_t index) {
  // Forward there is nothing to step with but the text itself.
  for (std::size_t i = state_.cursor; i < index; ++i)
    write(static_cast<std::uint8_t>(state_.text[i]));
  state_.cursor = index;
  wrap_fix();
}

void LineEditor::home() {
  const std::size_t screen_at = state_.cursor;
  state_.cursor = 0;
  redraw(screen_at, 0, state_.text.size());
}

void LineEditor::end() {
  const std::size_t screen_at = state_.cursor;
  state_.cursor = state_.text.size();
  redraw(screen_at, screen_at, state_.text.size());
}

void LineEditor::enter() {
  // The line advance that follows the accepted line starts from the row the
  // cursor stood on when Enter was pressed, not from the end of the text.
  const platform::Position at = console_.model().cursor();
  end();
  state_.done = true;
  if (echo_) console_.model().move_cursor(at.row, at.col);
}

void LineEditor::break_line() {
  state_.insert_mode = false;
  end();
  console_.discard_keys();
  console_.present();
  console_.direct_output("*Break*");
  throw Stop(StopReason::break_key);
}

void LineEditor::bell() {
  console_.bell();
}

// The screen cursor stands at index `screen_at` of the old text; the text
// and the cursor index are already the new ones.
void LineEditor::redraw(std::size_t screen_at, std::size_t first_changed, std::size_t old_size) {
  const std::string& text = state_.text;
  step_back(screen_at - first_changed);
  for (std::size_t i = first_changed; i < text.size(); ++i)
    write(static_cast<std::uint8_t>(text[i]));
  if (old_size > text.size()) {
    const std::size_t gone = old_size - text.size();
    for (std::size_t i = 0; i < gone; ++i) write(' ');
    step_back(gone);
  }
  const std::size_t back = text.size() - state_.cursor;
  step_back(back);
  if (back == 0) wrap_fix();
}

void LineEditor::write(std::uint8_t byte) {
  if (!echo_) return;
  console_.model().put_printable(byte);
}

void LineEditor::step_back(std::size_t cells) {
  if (!echo_ || cells == 0) return;
  for (std::size_t i = 0; i < cells; ++i) console_.model().step_back();
}

// The cursor never rests in the pending wrap after column 80: writing the
// cell under it again takes it to column 1 of the next row, where the next
// character will go.
void LineEditor::wrap_fix() {
  if (!echo_ || !console_.model().pending_wrap()) return;
  const bool at_end = state_.cursor >= state_.text.size();
  write(at_end ? std::uint8_t{' '} : static_cast<std::uint8_t>(state_.text[state_.cursor]));
  step_back(1);
}

}  // namespace ivra::console
