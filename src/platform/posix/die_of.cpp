/*
 * Raises a signal under its default action, with _exit as the fallback when the process survives
 * it.
 */
#include "platform/posix/die_of.hpp"

#include <unistd.h>

#include <csignal>

namespace ivra::platform::posix {

void raise_by_default(int signo) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  // Unblocked only after the reset, so an already pending instance meets the default action.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signo);
}

void die_of(int signo) {
  raise_by_default(signo);
  ::_exit(128 + signo);
}

}  // namespace ivra::platform::posix
