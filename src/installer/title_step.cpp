#include "installer/title_step.hpp"

#include "installer/title_art.hpp"

namespace ivra::installer {

void title_step(console::Console& console, const InstallerState& state) {
  draw_title_art(console);
  if (state.redraw_flag == 1.0f) return;  // back to the hook, which called
  // Otherwise this was the driver's own step: it continues with the next.
}

}  // namespace ivra::installer
