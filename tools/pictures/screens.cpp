#include "tools/pictures/screens.hpp"

#include <deque>
#include <functional>
#include <stdexcept>

#include "installer/driver.hpp"
#include "platform/headless/headless.hpp"
#include "platform/posix/input_decoder.hpp"

namespace ivra::pictures {

namespace {

using platform::headless::HeadlessPlatform;

// The keystrokes a terminal's bytes make, decoded as the program decodes them.
std::vector<platform::Keystroke> keystrokes_of(const std::string& bytes) {
  platform::posix::InputDecoder decoder;
  decoder.feed(bytes, platform::posix::Millis(0));
  if (auto deadline = decoder.deadline()) decoder.expire(*deadline);
  std::vector<platform::Keystroke> keys;
  while (auto k = decoder.take_key()) keys.push_back(*k);
  return keys;
}

// Types each entry of a script only once the program waits for a key with
// nothing typed ahead, so that what the display shows then is what a user
// looks at before typing. A program waits in one of two ways: it blocks for
// a key (the line editor, after it has shown its echo and the cursor mark)
// or it polls again and again (the wait for any key). A dry poll alone is
// no wait: the line editor polls to learn whether to show its echo yet.
class TypistKeyboard final : public platform::Keyboard {
 public:
  TypistKeyboard(std::vector<std::string> typed, std::function<void()> at_wait)
      : typed_(std::move(typed)), at_wait_(std::move(at_wait)) {}

  bool key_waiting() override {
    if (!keys_.empty()) return true;
    if (++dry_polls_ < kPollsThatWait) return false;
    type_next();
    // Past the script's end a key "waits" whose reading finds none: the
    // keyboard is gone, and the program ends as it does then.
    return true;
  }
  std::optional<platform::Keystroke> next_key() override {
    dry_polls_ = 0;
    if (keys_.empty()) type_next();
    if (keys_.empty()) return std::nullopt;
    const platform::Keystroke k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void discard_keys() override { keys_.clear(); }
  bool enhanced() const override { return true; }

 private:
  static constexpr int kPollsThatWait = 100;

  void type_next() {
    dry_polls_ = 0;
    if (next_ >= typed_.size()) return;
    at_wait_();
    for (const auto& k : keystrokes_of(typed_[next_++])) keys_.push_back(k);
  }

  std::vector<std::string> typed_;
  std::function<void()> at_wait_;
  std::size_t next_ = 0;
  std::deque<platform::Keystroke> keys_;
  int dry_polls_ = 0;
};

Screen shown(const platform::headless::HeadlessDisplay& display) {
  return Screen{display.grid(), display.cursor(), display.mark()};
}

// The keys of the run the pictures come from: any key, then the three
// answers, the second one caught before its Enter.
std::vector<std::string> readme_keys() {
  return {"x", std::string(kMktAnswer) + "\r", std::string(kPcbtextAnswer), "\r",
          std::string(kPpeAnswer) + "\r"};
}

const Screen& at(const std::vector<Screen>& screens, std::size_t i, const char* what) {
  if (i >= screens.size()) throw std::runtime_error(std::string("the run never showed ") + what);
  return screens[i];
}

}  // namespace

ScriptedRun run_scripted(const std::vector<std::string>& typed, platform::LaunchResult launched) {
  HeadlessPlatform headless;
  headless.launcher.set_result(launched);
  ScriptedRun run;
  headless.launcher.on_run([&] { run.launches.push_back(shown(headless.display)); });
  TypistKeyboard keyboard(typed, [&] { run.waits.push_back(shown(headless.display)); });
  platform::Platform platform{headless.display, keyboard, headless.streams, headless.busy,
                              headless.launcher};
  run.exit_status = installer::exit_status(installer::run_installer(platform));
  run.end = shown(headless.display);
  return run;
}

std::vector<NamedScreen> readme_screens() {
  const ScriptedRun success = run_scripted(readme_keys());
  const ScriptedRun abort = run_scripted(readme_keys(), platform::LaunchResult::refused);
  return {
      {"title", at(success.waits, 1, "the first question")},
      {"question", at(success.waits, 3, "the second answer typed")},
      {"hook", at(success.launches, 0, "the hook screen")},
      {"success", success.end},
      {"abort", abort.end},
      {"waiting", at(success.waits, 0, "the wait for a key")},
  };
}

}  // namespace ivra::pictures
