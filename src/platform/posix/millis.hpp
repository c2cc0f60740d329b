#pragma once
// Time in the terminal code: milliseconds on the monotonic clock, for the key
// decoder's deadlines and the waits for a terminal's replies.

#include <chrono>

namespace ivra::platform::posix {

using Millis = std::chrono::milliseconds;

}  // namespace ivra::platform::posix
