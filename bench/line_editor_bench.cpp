// What the line editor costs on a real terminal: the bytes and the write()
// calls that the terminal renderer makes for what the editor does, in the
// installer's field at row 4, column 53, in yellow.
//
// The display draws as the terminal session does: it keeps the frames and
// renders the latest in one write when the editor is about to wait for a
// key. Typing at the end of the line should then cost the glyph alone: no
// cursor move, no colour, no hiding and showing of the mark, no redraw of
// the rest. A pasted line arrives as type-ahead and goes in 16 characters
// at a time, all of it drawn in the one write before the next wait.
//
// Counters per iteration: bytes, writes. The label shows the bytes of one
// iteration, escaped.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/line_editor.hpp"
#include "platform/headless/headless.hpp"
#include "platform/posix/renderer.hpp"

namespace {

using ivra::console::Console;
using ivra::console::LineEditor;
using ivra::platform::Frame;
using ivra::platform::Keystroke;
using ivra::platform::Position;
using ivra::platform::headless::HeadlessPlatform;
using ivra::platform::posix::Renderer;
using ivra::platform::posix::TerminalKind;

// A display that turns frames into terminal bytes, one write() per frame
// that changes anything, and counts them instead of writing them.
class RenderedDisplay final : public ivra::platform::Display {
 public:
  RenderedDisplay() : renderer_(TerminalKind{}, Position{1, 1}) { (void)renderer_.enter(); }

  void present(const Frame& frame) override {
    grid_ = frame.grid;
    cursor_ = frame.cursor;
    mark_ = frame.mark;
    scrolls_ += frame.scrolls;
    bells_ += frame.bells;
  }
  // The program is about to wait: what it drew goes out.
  void flush() {
    const std::string out = renderer_.render(Frame{grid_, cursor_, mark_, scrolls_, bells_});
    scrolls_ = bells_ = 0;
    if (out.empty()) return;
    ++writes_;
    bytes_ += static_cast<long>(out.size());
    if (recording_) recorded_ += out;
  }
  void forget() override { renderer_.forget(Position{1, 1}); }
  Position read_cursor() override { return Position{1, 1}; }
  Position start_cursor() const override { return Position{1, 1}; }

  long bytes() const { return bytes_; }
  long writes() const { return writes_; }
  void record(bool on) {
    recording_ = on;
    if (on) recorded_.clear();
  }
  const std::string& recorded() const { return recorded_; }

 private:
  Renderer renderer_;
  ivra::platform::Grid grid_{};
  Position cursor_;
  int scrolls_ = 0, bells_ = 0;
  ivra::platform::CursorMark mark_ = ivra::platform::CursorMark::hidden;
  long bytes_ = 0;
  long writes_ = 0;
  bool recording_ = false;
  std::string recorded_;
};

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The scripted keys, with the display drawn whenever a key is waited for.
class WaitingKeyboard final : public ivra::platform::Keyboard {
 public:
  WaitingKeyboard(ivra::platform::Keyboard& keys, RenderedDisplay& display)
      : keys_(keys), display_(display) {}
  bool key_waiting() override { return keys_.key_waiting(); }
  std::optional<Keystroke> next_key() override {
    if (!keys_.key_waiting()) display_.flush();
    return keys_.next_key();
  }
  void discard_keys() override { keys_.discard_keys(); }
  bool enhanced() const override { return keys_.enhanced(); }

 private:
  ivra::platform::Keyboard& keys_;
  RenderedDisplay& display_;
};

// The installer's field, with a fresh line started and already on screen.
struct Field {
  HeadlessPlatform hp;
  RenderedDisplay display;
  WaitingKeyboard keyboard{hp.keyboard, display};
  ivra::platform::Platform platform{display, keyboard, hp.streams, hp.busy, hp.launcher};
  Console console{platform};
  std::optional<LineEditor> editor;

  Field() {
    console.clear_screen();
    console.set_colour(14);
    console.move_cursor(4, 53);
    editor.emplace(console);
    display.flush();
  }
  // Types `text` while the editor waits; the editor takes all of it and
  // waits again.
  void type(const std::string& text) {
    for (char c : text) hp.keyboard.push(Keystroke{static_cast<std::uint8_t>(c), 0});
    (void)editor->run();
  }
};

void report(benchmark::State& state, long bytes, long writes, long units) {
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(units));
  state.counters["writes"] =
      benchmark::Counter(static_cast<double>(writes) / static_cast<double>(units));
}

// One character typed at the end of the line, with nothing typed ahead.
void BM_TypeAtEnd(benchmark::State& state) {
  auto field = std::make_unique<Field>();
  field->type("abc");
  long bytes = 0, writes = 0, typed = 0;
  std::string sample;
  for (auto _ : state) {
    if (field->editor->state().text.size() >= 250) {
      state.PauseTiming();
      field = std::make_unique<Field>();
      field->type("abc");
      state.ResumeTiming();
    }
    const long b = field->display.bytes(), w = field->display.writes();
    if (sample.empty()) field->display.record(true);
    field->type("x");
    if (sample.empty()) {
      sample = field->display.recorded();
      field->display.record(false);
    }
    bytes += field->display.bytes() - b;
    writes += field->display.writes() - w;
    ++typed;
  }
  report(state, bytes, writes, typed);
  state.SetLabel(escaped(sample));
}
BENCHMARK(BM_TypeAtEnd);

// One character inserted at the start of a 40-character line: the rest of
// the line is written again, once.
void BM_InsertAtStart(benchmark::State& state) {
  long bytes = 0, writes = 0, typed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Field field;
    field.type(std::string(40, 'a'));
    field.hp.keyboard.push({Keystroke{0, 0x47}, Keystroke{0, 0x52}});  // Home, Insert
    (void)field.editor->run();
    const long b = field.display.bytes(), w = field.display.writes();
    state.ResumeTiming();
    field.type("x");
    bytes += field.display.bytes() - b;
    writes += field.display.writes() - w;
    ++typed;
  }
  report(state, bytes, writes, typed);
}
BENCHMARK(BM_InsertAtStart);

// A 255-character line pasted into the empty field: all of it waiting at
// once, so it goes in 16 characters at a time.
void BM_Paste255(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 255; ++i) line += static_cast<char>('a' + i % 26);
  long bytes = 0, writes = 0, pastes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Field field;
    const long b = field.display.bytes(), w = field.display.writes();
    state.ResumeTiming();
    field.type(line);
    bytes += field.display.bytes() - b;
    writes += field.display.writes() - w;
    ++pastes;
  }
  report(state, bytes, writes, pastes);
}
BENCHMARK(BM_Paste255);

}  // namespace
