#pragma once
// Where a routable failure sends control: armed once, never cleared; the
// handling flag keeps a second failure from being routed again.

#include "console/failure.hpp"

namespace ivra::installer {

class ErrorRoute {
 public:
  void arm() { armed_ = true; }
  // Does the route take failure `number`? If so it is handling from now on.
  bool take(int number) {
    if (!armed_ || handling_ || !console::is_routable(number)) return false;
    handling_ = true;
    return true;
  }

 private:
  bool armed_ = false;
  bool handling_ = false;
};

}  // namespace ivra::installer
