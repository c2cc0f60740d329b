#pragma once
// A whole installer run on the headless platform.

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
  std::string line() const { return outcome_line(outcome); }
  std::string row(int r) const { return test::row_trimmed(hp.display.grid(), r); }
};

}  // namespace ivra::installer
