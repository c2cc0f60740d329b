#pragma once
// The installer's entry: the whole run, from taking the display over to the
// end. Returns the exit status for main to hand to the system (always 0);
// by then the console has handed back what it took over.

#include "platform/platform.hpp"

namespace ivra::installer {

int run_installer(platform::Platform& platform);

}  // namespace ivra::installer
