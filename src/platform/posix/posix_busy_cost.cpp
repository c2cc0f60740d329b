#include "platform/posix/posix_busy_cost.hpp"

#include <time.h>

#include <cerrno>

namespace ivra::platform::posix {

namespace {

void sleep_for(PosixBusyCost::Nanos span) {
  timespec left{static_cast<time_t>(span.count() / 1'000'000'000),
                static_cast<long>(span.count() % 1'000'000'000)};
  // A signal (a resize, say) cuts the sleep short: sleep the rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

PosixBusyCost::PosixBusyCost(std::function<void()> before_sleep)
    : before_sleep_(std::move(before_sleep)), sleep_(sleep_for) {}

void PosixBusyCost::add(Nanos cost) {
  owed_ += cost;
  if (owed_ < kChunk) return;
  const Nanos span = owed_;
  owed_ = Nanos{0};
  if (before_sleep_) before_sleep_();
  sleep_(span);
}

}  // namespace ivra::platform::posix
