// Random keystrokes into line input on the headless platform. After every
// keystroke the editor has acted on:
// - the line is at most 255 characters, the cursor index within it and the
//   pending batch at most 16;
// - the screen cursor is valid (rows 1-25, columns 1-80), and never rests in
//   the pending wrap while the editor echoes;
// - where the line cannot have scrolled, the screen shows exactly the line
//   from where it started, blanks after it, and the screen cursor on the
//   cell of the cursor index.
// A run ends at Enter, at a break or when the keystrokes run out.
//
// Input: three header bytes, then keystrokes.
//   byte 0: start row (mod 25); byte 1: start column (mod 81; 81 starts in
//   the pending wrap); byte 2: flags, see below.
//   Keystrokes: 00 ss is the extended key with scan code ss (00 00 is
//   Ctrl+Break); E0 ss the same with the enhanced prefix; FF FF types 255;
//   FF and anything else is a pause (the keys before it are all waiting at
//   once, as type-ahead); every other byte is that character.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/line_editor.hpp"
#include "platform/headless/headless.hpp"

namespace {

using ivra::console::Console;
using ivra::console::CpString;
using ivra::console::Failure;
using ivra::console::InputOptions;
using ivra::console::LineEditor;
using ivra::console::LineState;
using ivra::console::Stop;
using ivra::platform::Keystroke;
using ivra::platform::Position;
using ivra::platform::headless::HeadlessPlatform;
using ivra::platform::headless::MemoryStreams;
using ivra::platform::headless::ScriptedKeyboard;

enum Flags : std::uint8_t {
  through_read_field = 1,  // the whole of read_field, Redo from start included
  input_redirected = 2,    // the keystroke bytes come as redirected input
  output_redirected = 4,
  function_key_row = 8,    // the row is on when the line starts
  standard_keyboard = 16,  // E0 is a character, not an extended-key prefix
  question_mark = 32,      // "? " before the line
  start_in_insert = 64,
};

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::vector<std::vector<Keystroke>> decode(const std::uint8_t* data, std::size_t size) {
  std::vector<std::vector<Keystroke>> chunks(1);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    const std::uint8_t next = i + 1 < size ? data[i + 1] : 0;
    if (b == 0 || b == 0xE0) {
      chunks.back().push_back(Keystroke{b, next});
      ++i;
    } else if (b == 0xFF) {
      if (next == 0xFF) {
        chunks.back().push_back(Keystroke{0xFF, 0});
      } else {
        chunks.emplace_back();
      }
      ++i;
    } else {
      chunks.back().push_back(Keystroke{b, 0});
    }
  }
  return chunks;
}

// The display the editor draws on, keeping only where it shows the cursor:
// the screen the checks read is the console's own, and a display that
// compared the whole screen at every present would take most of the time of
// a run, several times over for each key.
class CursorDisplay final : public ivra::platform::Display {
 public:
  void present(const ivra::platform::Frame& frame) override { cursor_ = frame.cursor; }
  void forget() override {}
  Position read_cursor() override { return cursor_; }
  Position start_cursor() const override { return {}; }
  Position cursor() const { return cursor_; }

 private:
  Position cursor_{};
};

struct Run {
  HeadlessPlatform hp;
  CursorDisplay display;
  ivra::platform::Platform platform{display, hp.keyboard, hp.streams, hp.busy, hp.launcher};
  std::optional<Console> console;
  std::optional<LineEditor> editor;
  bool echo = true;
  // Where the line starts, as a cell index 0..1999, when it cannot scroll.
  std::optional<int> start;
  std::size_t longest = 0;

  static int cell_index(int row, int col) { return (row - 1) * 80 + (col - 1); }

  // `between_keys`: the editor is waiting, not ended.
  void check_screen(bool between_keys) const {
    const auto& model = console->screen();
    check(model.cursor().row >= 1 && model.cursor().row <= 25, "cursor row in 1-25");
    check(model.cursor().col >= 1 && model.cursor().col <= 80, "cursor column in 1-80");
    if (echo && between_keys) check(!model.pending_wrap(), "no pending wrap between keys");
  }

  void check_line() {
    if (!editor) return;
    const LineState& s = editor->state();
    check(s.text.size() <= LineState::max_text, "line at most 255");
    check(s.cursor <= s.text.size(), "cursor within the line");
    check(s.batch.size() <= LineState::max_batch, "batch at most 16");
    if (!start || !echo) return;
    longest = std::max(longest, s.text.size());
    const auto& model = console->screen();
    for (std::size_t i = 0; i <= longest; ++i) {
      const int at = *start + static_cast<int>(i);
      const auto glyph = model.cell(at / 80 + 1, at % 80 + 1).glyph;
      const auto want = i < s.text.size() ? static_cast<std::uint8_t>(s.text[i]) : ' ';
      check(glyph == want, "screen shows the line, blanks after it");
    }
    // Enter puts the screen cursor back where it stood.
    if (s.done) return;
    const int at = *start + static_cast<int>(s.cursor);
    check(model.cursor().row == at / 80 + 1 && model.cursor().col == at % 80 + 1,
          "screen cursor on the cell of the cursor index");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int row = data[0] % 25 + 1;
  const int col = data[1] % 81 + 1;
  const std::uint8_t flags = data[2];
  data += 3;
  size -= 3;

  Run run;
  run.hp.keyboard = ScriptedKeyboard(/*enhanced=*/(flags & standard_keyboard) == 0);
  const bool in_redirected = (flags & input_redirected) != 0;
  const bool out_redirected = (flags & output_redirected) != 0;
  run.hp.streams = MemoryStreams(in_redirected, out_redirected,
                                 in_redirected ? std::string(data, data + size) : std::string());
  run.echo = !(in_redirected && out_redirected);

  Console& console = run.console.emplace(run.platform);
  console.clear_screen();
  console.set_colour(14, 1);
  if (flags & function_key_row) console.set_function_key_row(true);
  if (col == 81) {
    console.move_cursor(row, 80);
    console.model().put_printable('>');  // the pending wrap
  } else {
    console.move_cursor(row, col);
  }

  std::vector<std::vector<Keystroke>> chunks;
  if (!in_redirected) chunks = decode(data, size);
  std::size_t next_chunk = 0;
  std::function<void(ScriptedKeyboard&)> feed = [&](ScriptedKeyboard& kb) {
    run.check_screen(true);
    run.check_line();
    if (next_chunk < chunks.size()) {
      kb.push(chunks[next_chunk++]);
      kb.on_empty(feed);
    }
  };
  run.hp.keyboard.on_empty(feed);
  if (flags & start_in_insert) run.hp.keyboard.push(Keystroke{0, 0x52});

  try {
    if (flags & through_read_field) {
      CpString target = "unchanged";
      const InputOptions options{.suppress_question_mark = (flags & question_mark) == 0};
      console.read_field("", options, target);
      check(target.size() <= LineState::max_text, "stored item at most 255");
    } else {
      LineEditor& editor = run.editor.emplace(console, run.echo);
      const auto& model = console.screen();
      const int start = Run::cell_index(model.cursor().row, model.cursor().col);
      // The line and the blank after it fit above row 25 without a scroll.
      if (start + static_cast<int>(LineState::max_text) + 1 < 24 * 80) run.start = start;
      const auto line = editor.run();
      run.check_line();
      if (line) check(*line == editor.state().text, "the accepted line is the text");
    }
  } catch (const Stop&) {
    // A break: "*Break*" right after the line, unless the output went elsewhere.
    if (run.editor && run.start && run.echo && !out_redirected) {
      const LineState& s = run.editor->state();
      const std::string word = "*Break*";
      for (std::size_t i = 0; i < word.size(); ++i) {
        const int at = *run.start + static_cast<int>(s.text.size() + i);
        check(console.screen().cell(at / 80 + 1, at % 80 + 1).glyph ==
                  static_cast<std::uint8_t>(word[i]),
              "*Break* after the line");
      }
    }
  } catch (const Failure& f) {
    check(f.number() == ivra::console::failure::input_past_end, "only failure 62");
  }
  run.check_screen(false);
  // Every effect is on the display.
  const auto shown = run.display.cursor();
  check(shown == console.screen().cursor(), "the display shows the cursor");
  return 0;
}
