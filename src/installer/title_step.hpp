#pragma once

#include "console/console.hpp"
#include "installer/state.hpp"

namespace ivra::installer {

// The title art, then the redraw test: with redraw_flag at 1 it is a call
// and returns to its caller; at 0 it is the driver's third step and the
// driver simply goes on. Either way control leaves here normally.
void title_step(console::Console& console, const InstallerState& state);

}  // namespace ivra::installer
