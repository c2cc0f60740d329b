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

  int run() {
    auto p = hp.platform();
    status = run_installer(p);
    return status;
  }
  std::string row(int r) const { return test::row_trimmed(hp.display.grid(), r); }
};

}  // namespace ivra::installer
