#pragma once
// A whole installer run on the headless platform.

#include <functional>
#include <optional>

#include "console/failure.hpp"
#include "installer/driver.hpp"
#include "platform/headless/headless.hpp"
#include "support/key_notation.hpp"
#include "support/screen_text.hpp"

namespace ivra::installer {

struct InstallerRig {
  platform::headless::HeadlessPlatform hp;
  int status = -1;
  Outcome outcome;

  // The exit status the run ends with; `outcome` says how it ended.
  int run() {
    auto p = hp.platform();
    outcome = run_installer(p);
    status = exit_status(outcome);
    return status;
  }
  int run_with(platform::Display& display) {
    platform::Platform p{display, hp.keyboard, hp.streams, hp.busy, hp.launcher};
    outcome = run_installer(p);
    status = exit_status(outcome);
    return status;
  }
  std::string line() const { return outcome_line(outcome); }
  std::string row(int r) const { return test::row_trimmed(hp.display.grid(), r); }
};

// A display that raises a failure on chosen presents, to reach the failure
// paths of the driver at a chosen point.
class FailingDisplay final : public platform::Display {
 public:
  FailingDisplay(platform::Display& inner, std::function<std::optional<int>(int)> fail_at)
      : inner_(inner), fail_at_(std::move(fail_at)) {}
  void present(const platform::Frame& frame) override {
    inner_.present(frame);
    if (auto number = fail_at_(++presents_)) throw console::Failure(*number);
  }
  void forget() override { inner_.forget(); }
  platform::Position read_cursor() override { return inner_.read_cursor(); }
  platform::Position start_cursor() const override { return inner_.start_cursor(); }
  int presents() const { return presents_; }

 private:
  platform::Display& inner_;
  std::function<std::optional<int>(int)> fail_at_;
  int presents_ = 0;
};

}  // namespace ivra::installer
