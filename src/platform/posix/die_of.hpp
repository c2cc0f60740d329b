#pragma once
// Ending the process by a signal, as its sender meant, so that the parent
// sees the signal and not an exit status. Async-signal-safe, for handlers.

namespace ivra::platform::posix {

// Raises `signo` with its default action and unblocked: the default happens
// now (a stop signal stops the process here until SIGCONT). The action and
// the mask are left so.
void raise_by_default(int signo);

// raise_by_default, for a signal that ends the process. One whose default is
// to be ignored cannot end it: exit status 128 + signo then.
[[noreturn]] void die_of(int signo);

}  // namespace ivra::platform::posix
