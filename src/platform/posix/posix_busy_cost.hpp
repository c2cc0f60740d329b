#pragma once
// The cost of one pass of a busy-counting loop on an interactive terminal:
// a fixed share of time per pass, summed and slept in chunks, so that the
// title's pauses and the key prompt's delay last about as long as on the
// machines they were counted for. No clock decides when a count ends; each
// pass only has a price.

#include <chrono>
#include <functional>

#include "platform/busy_cost.hpp"

namespace ivra::platform::posix {

class PosixBusyCost final : public BusyCost {
 public:
  using Nanos = std::chrono::nanoseconds;

  // 1000 passes of a pause: about 0.15 s.
  static constexpr Nanos kPausePass{150'000};
  // The key prompt's 200,000 steps: about 0.5 s.
  static constexpr Nanos kCountdownStep{2'500};
  // Sleeping less than this at a time would cost more in system calls than
  // it sleeps.
  static constexpr Nanos kChunk{5'000'000};

  // `before_sleep` runs before each sleep (the terminal is shown what was
  // drawn, so that it is seen during the pause).
  explicit PosixBusyCost(std::function<void()> before_sleep = {});
  // `sleep` is what takes the time (tests count instead of sleeping).
  PosixBusyCost(std::function<void()> before_sleep, std::function<void(Nanos)> sleep)
      : before_sleep_(std::move(before_sleep)), sleep_(std::move(sleep)) {}

  void pause_pass() override { add(kPausePass); }
  void countdown_step() override { add(kCountdownStep); }

 private:
  void add(Nanos cost);

  std::function<void()> before_sleep_;
  std::function<void(Nanos)> sleep_;
  Nanos owed_{0};
};

}  // namespace ivra::platform::posix
