#pragma once
// The few system calls the terminal code makes over and over, made safe
// against interrupted calls and partial writes once, here.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix/millis.hpp"

namespace ivra::platform::posix {

// Milliseconds on a clock that never jumps, for the key decoder's deadlines.
Millis monotonic_now();

// The system call write_all makes: ::write, or a stand-in that behaves as a
// device can and a test cannot make one do.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes all of `bytes`: one write() call unless the device takes them in
// parts or a signal interrupts it. False when the device refuses (gone), and
// when it takes nothing: a write of 0 bytes would come back the same again.
bool write_all(int fd, std::string_view bytes, WriteCall call = ::write);

// What a non-blocking look at an input fd found.
enum class ReadResult { nothing, data, closed };

// Waits up to `timeout_ms` (0: only looks, -1: for ever) until `fd` has
// something to read or `wake_fd` (when not -1) becomes readable, then reads
// what `fd` holds into `out`. `closed` at end of file, on a hang-up and on
// an I/O error: nothing can come from `fd` again.
ReadResult wait_and_read(int fd, int wake_fd, int timeout_ms, std::string& out);

}  // namespace ivra::platform::posix
