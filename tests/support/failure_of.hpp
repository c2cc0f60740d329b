#pragma once
// The failure number `f` raises, or 0 when it raises none.

#include "console/failure.hpp"

namespace ivra::test {

int failure_of(auto&& f) {
  try {
    f();
  } catch (const console::Failure& e) {
    return e.number();
  }
  return 0;
}

}  // namespace ivra::test
