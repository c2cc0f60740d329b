#pragma once
// The platform without a terminal: an in-memory display that keeps the last
// frame, keystrokes from a script, streams in memory, busy loops that cost
// nothing and a launcher that only records. Tests run on it; so does a run
// with no terminal at all.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace ivra::platform::headless {

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(Position start = {}) : start_(start) {}

  void present(const Frame& frame) override;
  void forget() override { ++forgets_; }
  Position read_cursor() override { return child_cursor_.value_or(cursor_); }
  Position start_cursor() const override { return start_; }

  // What the display shows now.
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int col) const { return grid_[row - 1][col - 1]; }
  Position cursor() const { return cursor_; }
  CursorMark mark() const { return mark_; }
  int presents() const { return presents_; }
  // Presents that changed what the display shows (a terminal would have
  // been written to): cells, the mark, the cursor while the mark shows, a
  // scroll or a bell.
  int changes() const { return changes_; }
  int scrolls() const { return scrolls_; }
  int bells() const { return bells_; }
  int forgets() const { return forgets_; }
  // Where a child program leaves the cursor (read_cursor after a launch).
  void set_child_cursor(std::optional<Position> p) { child_cursor_ = p; }
  // Every mark the display showed, in order, changes only.
  const std::vector<CursorMark>& mark_history() const { return mark_history_; }
  // Runs after every present with the display as it now shows: a test can
  // raise a failure at the moment a chosen picture appears, wherever the
  // program's drawing happens to be split into frames.
  void on_present(std::function<void(const HeadlessDisplay&)> f) { on_present_ = std::move(f); }

 private:
  Position start_;
  Grid grid_{};
  Position cursor_{};
  CursorMark mark_ = CursorMark::hidden;
  std::vector<CursorMark> mark_history_;
  std::optional<Position> child_cursor_;
  std::function<void(const HeadlessDisplay&)> on_present_;
  int presents_ = 0;
  int changes_ = 0;
  int scrolls_ = 0;
  int bells_ = 0;
  int forgets_ = 0;
};

class ScriptedKeyboard final : public Keyboard {
 public:
  // The standard keyboard services by default, as the program's terminal
  // keyboard reports them; `enhanced` for the 101/102-key services.
  explicit ScriptedKeyboard(bool enhanced = false) : enhanced_(enhanced) {}

  void push(Keystroke k) { keys_.push_back(k); }
  void push(const std::vector<Keystroke>& ks) { keys_.insert(keys_.end(), ks.begin(), ks.end()); }
  // Called when the script has run dry, before giving up: a test can type
  // the next keys here, the way a user types after seeing the screen.
  void on_empty(std::function<void(ScriptedKeyboard&)> f) { on_empty_ = std::move(f); }
  std::size_t waiting() const { return keys_.size(); }

  // A test whose script runs dry while the program polls would spin for
  // ever: past this many empty polls in a row the keyboard gives up loudly.
  static constexpr long kDryPollLimit = 10'000'000;

  bool key_waiting() override;
  std::optional<Keystroke> next_key() override;
  void discard_keys() override { keys_.clear(); }
  bool enhanced() const override { return enhanced_; }

 private:
  // Runs the on_empty hook once the script has run dry.
  void refill();

  bool enhanced_;
  std::deque<Keystroke> keys_;
  std::function<void(ScriptedKeyboard&)> on_empty_;
  long dry_polls_ = 0;
};

class MemoryStreams final : public Streams {
 public:
  MemoryStreams() = default;
  MemoryStreams(bool input_redirected, bool output_redirected, std::string input = {})
      : input_redirected_(input_redirected),
        output_redirected_(output_redirected),
        input_(std::move(input)) {}

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output(std::string_view bytes) override;

  const std::string& output() const { return output_; }
  // Runs after every write to standard output, with its bytes: a test can
  // raise a failure at a chosen write.
  void on_write(std::function<void(std::string_view)> f) { on_write_ = std::move(f); }

 private:
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  std::string input_;
  std::size_t read_ = 0;
  std::string output_;
  std::function<void(std::string_view)> on_write_;
};

class FreeBusyCost final : public BusyCost {
 public:
  void pause_pass() override { ++pause_passes_; }
  void countdown_step() override { ++countdown_steps_; }
  long pause_passes() const { return pause_passes_; }
  long countdown_steps() const { return countdown_steps_; }

 private:
  long pause_passes_ = 0;
  long countdown_steps_ = 0;
};

class RecordingLauncher final : public Launcher {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
  };

  explicit RecordingLauncher(std::vector<std::string> env = {}) : env_(std::move(env)) {}

  std::vector<std::string> environment() const override { return env_; }
  LaunchReport run(const std::string& program, const std::vector<std::string>& args) override;

  void set_result(LaunchResult r) {
    report_ = LaunchReport{};
    report_.result = r;
  }
  void set_report(LaunchReport r) { report_ = r; }
  // Runs while the "child" runs: a test can draw on the display here.
  void on_run(std::function<void()> f) { on_run_ = std::move(f); }
  const std::vector<Call>& calls() const { return calls_; }
  // The screen the last run was handed, and the one its "child" hands back.
  void share_screen(const SharedScreen& screen) override { shared_ = screen; }
  std::optional<SharedScreen> take_shared_screen() override { return std::exchange(back_, {}); }
  const std::optional<SharedScreen>& shared() const { return shared_; }
  void hand_back(SharedScreen screen) { back_ = screen; }

 private:
  std::optional<SharedScreen> shared_;
  std::optional<SharedScreen> back_;
  std::vector<std::string> env_;
  LaunchReport report_{};
  std::function<void()> on_run_;
  std::vector<Call> calls_;
};

// All of it in one place.
struct HeadlessPlatform {
  HeadlessDisplay display;
  ScriptedKeyboard keyboard;
  MemoryStreams streams;
  FreeBusyCost busy;
  RecordingLauncher launcher;

  Platform platform() { return Platform{display, keyboard, streams, busy, launcher}; }
};

}  // namespace ivra::platform::headless
