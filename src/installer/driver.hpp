#pragma once
// The installer's entry: the whole run, from taking the display over to the
// end. Returns how it ended, for main to tell and to turn into the exit
// status once the console has handed back what it took over.

#include "installer/outcome.hpp"
#include "installer/request.hpp"
#include "platform/platform.hpp"

namespace ivra::installer {

Outcome run_installer(platform::Platform& platform, const Request& request = {});

}  // namespace ivra::installer
