/*
 * Stands in for the machine in memory: present folds each frame into a kept grid and tallies what
 * changed, while keys and input bytes come from preloaded buffers. The display, stream and
 * launcher hooks run after the state they concern is updated, so a callback sees the finished
 * result. Both keyboard reads call refill first, which lets a script grow at the moment it runs
 * out.
 */
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <stdexcept>

namespace ivra::platform::headless {

void HeadlessDisplay::present(const Frame& frame) {
  ++presents_;
  scrolls_ += frame.scrolls;
  bells_ += frame.bells;
  bool changed = frame.scrolls > 0 || frame.bells > 0;
  // The device scrolls its own rows first, as a terminal does; unknown cells
  // then keep what it shows, scrolled with everything else.
  scroll_window(grid_, frame.scrolls, Cell{' ', Attribute{}, false});
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      Cell& shown = grid_[r][c];
      const Cell& cell = frame.grid[r][c];
      if (cell.known) {
        changed |= shown != cell;
        shown = cell;
      } else {
        changed |= shown.known;
        shown.known = false;  // shown, but not the program's any more
      }
    }
  }
  const Position cursor = clipped(frame.cursor);
  // A hidden cursor may move without counting as a change, though its new position is still stored
  // below.
  changed |= frame.mark != mark_ || (frame.mark != CursorMark::hidden && cursor != cursor_);
  cursor_ = cursor;
  if (mark_history_.empty() || mark_history_.back() != frame.mark)
    mark_history_.push_back(frame.mark);
  mark_ = frame.mark;
  if (changed) ++changes_;
  if (on_present_) on_present_(*this);
}

void ScriptedKeyboard::refill() {
  if (keys_.empty() && on_empty_) {
    // Detached before it is called, so a hook fires once and may install its successor from inside
    // the call.
    auto f = std::move(on_empty_);
    on_empty_ = nullptr;
    f(*this);
  }
}

bool ScriptedKeyboard::key_waiting() {
  refill();
  if (!keys_.empty()) {
    dry_polls_ = 0;
    return true;
  }
  // A waiting key resets this tally; next_key leaves it alone and reports an empty script at once.
  if (++dry_polls_ > kDryPollLimit) throw std::runtime_error("scripted keyboard ran dry");
  return false;
}

std::optional<Keystroke> ScriptedKeyboard::next_key() {
  refill();
  if (keys_.empty()) return std::nullopt;
  Keystroke k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<std::uint8_t> MemoryStreams::read_input_byte() {
  if (read_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[read_++]);
}

void MemoryStreams::write_output(std::string_view bytes) {
  output_ += bytes;
  if (on_write_) on_write_(bytes);
}

LaunchReport RecordingLauncher::run(const std::string& program,
                                    const std::vector<std::string>& args) {
  calls_.push_back(Call{program, args});
  if (on_run_) on_run_();
  return report_;
}

}  // namespace ivra::platform::headless
