#pragma once
// What one pass of a busy-counting loop costs. Period machines took a while
// to count to a thousand, and the flashes and the key prompt were paced by
// that; today's machines count in microseconds. The platform puts the cost
// back on an interactive display and leaves it out on the headless one.

namespace ivra::platform {

class BusyCost {
 public:
  virtual ~BusyCost() = default;
  // One pass of the title pauses' counting loop.
  virtual void pause_pass() = 0;
  // One countdown step of the end-of-program key prompt's delay.
  virtual void countdown_step() = 0;
};

}  // namespace ivra::platform
