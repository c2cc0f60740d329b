#include "platform/headless/headless.hpp"

#include <algorithm>
#include <stdexcept>

namespace ivra::platform::headless {

void HeadlessDisplay::present(const Frame& frame) {
  ++presents_;
  const Grid before = grid_;
  const Position cursor_before = cursor_;
  const CursorMark mark_before = mark_;
  scrolls_ += frame.scrolls;
  bells_ += frame.bells;
  // The device scrolls its own rows first, as a terminal does; unknown cells
  // then keep what it shows, scrolled with everything else.
  for (int n = 0; n < std::min(frame.scrolls, kRows); ++n) {
    std::move(grid_.begin() + 1, grid_.begin() + (kRows - 1), grid_.begin());
    grid_[kRows - 2].fill(Cell{' ', 0x07, false});
  }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (frame.grid[r][c].known) {
        grid_[r][c] = frame.grid[r][c];
      } else {
        grid_[r][c].known = false;  // shown, but not the program's any more
      }
  cursor_ = Position{frame.cursor_row, std::min(frame.cursor_col, kCols)};
  if (mark_history_.empty() || mark_history_.back() != frame.mark)
    mark_history_.push_back(frame.mark);
  mark_ = frame.mark;
  const bool moved = mark_ != CursorMark::hidden && cursor_ != cursor_before;
  if (frame.scrolls > 0 || frame.bells > 0 || mark_ != mark_before || moved || grid_ != before)
    ++changes_;
}

bool ScriptedKeyboard::key_waiting() {
  if (keys_.empty() && on_empty_) {
    auto f = std::move(on_empty_);
    on_empty_ = nullptr;
    f(*this);
  }
  if (!keys_.empty()) {
    dry_polls_ = 0;
    return true;
  }
  if (++dry_polls_ > kDryPollLimit) throw std::runtime_error("scripted keyboard ran dry");
  return false;
}

std::optional<Keystroke> ScriptedKeyboard::next_key() {
  if (keys_.empty() && on_empty_) {
    auto f = std::move(on_empty_);
    on_empty_ = nullptr;
    f(*this);
  }
  if (keys_.empty()) return std::nullopt;
  Keystroke k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<std::uint8_t> MemoryStreams::read_input_byte() {
  if (read_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[read_++]);
}

LaunchResult RecordingLauncher::run(const std::string& program,
                                    const std::vector<std::string>& args) {
  calls_.push_back(Call{program, args});
  if (on_run_) on_run_();
  return result_;
}

}  // namespace ivra::platform::headless
