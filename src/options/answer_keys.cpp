/*
 * Lays the whole run out as a queue of keystrokes at construction, which next_key then empties
 * from the front.
 */
#include "options/answer_keys.hpp"

#include "platform/scan_codes.hpp"

namespace ivra::options {

namespace {
constexpr platform::Keystroke kEnter{13, platform::scan::enter};
}

AnswerKeys::AnswerKeys(const std::vector<std::string>& answers) {
  keys_.push_back(kEnter);  // leaves the title screen
  for (const std::string& answer : answers) {
    for (char c : answer) keys_.push_back({static_cast<std::uint8_t>(c), 0});
    // An empty answer still gives its Enter, so later answers stay with their questions.
    keys_.push_back(kEnter);
  }
}

std::optional<platform::Keystroke> AnswerKeys::next_key() {
  if (keys_.empty()) return std::nullopt;
  const platform::Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace ivra::options
