#pragma once
// Everything the console needs from the machine it runs on.

#include "platform/busy_cost.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/launcher.hpp"
#include "platform/streams.hpp"

namespace ivra::platform {

struct Platform {
  Display& display;
  Keyboard& keyboard;
  Streams& streams;
  BusyCost& busy;
  Launcher& launcher;
};

}  // namespace ivra::platform
