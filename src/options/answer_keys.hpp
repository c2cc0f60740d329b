#pragma once
// The answers given as options, typed at the installer as an operator
// would type them: a key for the title screen, then each answer's
// characters and Enter. The console and the line editor take them as any
// keys, so the checks, the screens and the ends are those of a typed run.

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.hpp"
#include "platform/streams.hpp"

namespace ivra::options {

class AnswerKeys final : public platform::Keyboard {
 public:
  // `answers`: code page 437, one per question, in order.
  explicit AnswerKeys(const std::vector<std::string>& answers);

  bool key_waiting() override { return !keys_.empty(); }
  // Empty once every answer is typed: no other key will come.
  std::optional<platform::Keystroke> next_key() override;
  // The answers are no type-ahead to be thrown away: they are the run.
  void discard_keys() override {}
  bool enhanced() const override { return false; }

 private:
  std::deque<platform::Keystroke> keys_;
};

// The keys come from the answers whatever standard input is; standard
// output stays what `inner` says (a file gets the screen's text, as in any
// run). `inner` null: no standard output either, so nothing is shown.
class AnswerStreams final : public platform::Streams {
 public:
  explicit AnswerStreams(platform::Streams* inner) : inner_(inner) {}

  bool input_redirected() const override { return false; }
  bool output_redirected() const override {
    return inner_ != nullptr && inner_->output_redirected();
  }
  std::optional<std::uint8_t> read_input_byte() override { return std::nullopt; }
  void write_output(std::string_view bytes) override {
    if (inner_ != nullptr) inner_->write_output(bytes);
  }

 private:
  platform::Streams* inner_;
};

}  // namespace ivra::options
