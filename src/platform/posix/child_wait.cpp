#include "platform/posix/child_wait.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace ivra::platform::posix {

namespace {

bool ignored_now(int signo) {
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

}  // namespace

ChildWait::ChildWait() {
  sigemptyset(&waited_);
  // Held back, an ignored one would be kept for us instead of dropped.
  for (int signo : {SIGTERM, SIGHUP})
    if (!ignored_now(signo)) sigaddset(&waited_, signo);
  sigaddset(&waited_, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &waited_, &old_);
}

ChildWait::~ChildWait() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

ChildEnd ChildWait::until_ended(pid_t pid, std::chrono::milliseconds grace) {
  ChildEnd end;
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      end.status = status;
      return end;
    }
    if (got < 0 && errno != EINTR) {
      end.error = errno;
      return end;
    }
    timespec wait_for{1, 0};  // a SIGCHLD taken by someone else is not waited on forever
    if (deadline) {
      const auto left = std::max(std::chrono::nanoseconds(0), *deadline - Clock::now());
      if (left == std::chrono::nanoseconds(0)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        end.status = status;
        return end;
      }
      const auto capped = std::min<std::chrono::nanoseconds>(left, std::chrono::seconds(1));
      wait_for = timespec{static_cast<time_t>(capped.count() / 1'000'000'000),
                          static_cast<long>(capped.count() % 1'000'000'000)};
    }
    const int signo = ::sigtimedwait(&waited_, nullptr, &wait_for);
    if ((signo == SIGTERM || signo == SIGHUP) && end.ending_signal == 0) {
      end.ending_signal = signo;
      ::kill(pid, signo);
      deadline = Clock::now() + grace;
    }
  }
}

}  // namespace ivra::platform::posix
