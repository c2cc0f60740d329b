#include "platform/posix/child_wait.hpp"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/ending_signals.hpp"

namespace ivra::platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

bool ignored_now(int signo) {
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

// The children of `pid`, of all its threads, as the kernel lists them.
void add_children_of(pid_t pid, std::vector<pid_t>& out) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = tasks + "/" + entry->d_name + "/children";
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
      long child = 0;
      while (std::fscanf(file, "%ld", &child) == 1) out.push_back(static_cast<pid_t>(child));
      std::fclose(file);
    }
  }
  ::closedir(dir);
}

// `child` first, so that a system without the children lists (no /proc)
// still reaches it.
void signal_tree(pid_t child, bool child_alive, int signo) {
  if (child_alive) ::kill(child, signo);
  for (pid_t pid : descendants()) ::kill(pid, signo);
}

timespec timespec_of(std::chrono::nanoseconds span) {
  return timespec{static_cast<time_t>(span.count() / 1'000'000'000),
                  static_cast<long>(span.count() % 1'000'000'000)};
}

}  // namespace

std::vector<pid_t> descendants() {
  std::vector<pid_t> found;
  add_children_of(::getpid(), found);
  for (std::size_t i = 0; i < found.size(); ++i) add_children_of(found[i], found);
  return found;
}

ChildWait::ChildWait(TypedInterrupt typed) : typed_(typed) {
  sigemptyset(&waited_);
  // Held back, an ignored one would be kept for us instead of dropped.
  for (int signo : kTerminatingSignals)
    if (!ignored_now(signo)) sigaddset(&waited_, signo);
  for (int signo : kCrashSignals) sigaddset(&waited_, signo);
  // An interrupt too, unless ignored: the installer ignores it while its
  // command runs (Ctrl+C is a key on its raw terminal), a command
  // interpreter takes it as an end.
  if (!ignored_now(SIGINT)) sigaddset(&waited_, SIGINT);
  sigaddset(&waited_, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &waited_, &old_);
  ::prctl(PR_GET_CHILD_SUBREAPER, &was_subreaper_);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ChildWait::~ChildWait() {
  ::prctl(PR_SET_CHILD_SUBREAPER, was_subreaper_);
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

ChildEnd ChildWait::until_ended(pid_t pid, std::chrono::milliseconds grace) {
  ChildEnd end;
  bool child_alive = true;
  bool typed_only = false;  // the only end asked for so far is a typed Ctrl+C
  std::optional<Clock::time_point> deadline;
  for (;;) {
    // Reap whatever has ended: the child, and what was re-parented here.
    bool none_left = false;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(-1, &status, WNOHANG);
      if (got > 0) {
        if (got == pid) {
          end.status = status;
          child_alive = false;
        }
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != ECHILD) {
        end.error = errno;
        return end;
      }
      none_left = got < 0;
      break;
    }
    if (none_left) return end;

    auto wait_for = std::chrono::nanoseconds(std::chrono::seconds(1));
    if (!child_alive) {
      // The child is gone and has left something running: killed, and
      // killed again while any is left, in case one started another.
      if (end.leftovers == 0 && !end.killed) end.leftovers = static_cast<int>(descendants().size());
      signal_tree(pid, false, SIGKILL);
      wait_for = std::chrono::milliseconds(10);
    } else if (deadline) {
      const auto left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) {
        end.killed = true;
        signal_tree(pid, true, SIGKILL);
        wait_for = std::chrono::milliseconds(10);
      } else {
        wait_for = std::min<std::chrono::nanoseconds>(left, wait_for);
      }
    }
    // A SIGCHLD taken by someone else is not waited on for long.
    const timespec span = timespec_of(wait_for);
    siginfo_t info{};
    const int signo = ::sigtimedwait(&waited_, &info, &span);
    if (signo > 0 && signo != SIGCHLD && !deadline) {
      // A Ctrl+C typed at the terminal has reached the child as well (it is
      // in our process group): the child decides what it means, and is
      // waited for as long as it runs. Any other end is passed on to the
      // tree, with the grace. The first of those decides.
      const bool typed =
          typed_ == TypedInterrupt::left_to_child && signo == SIGINT && info.si_code == SI_KERNEL;
      if (end.ending_signal == 0 || typed_only) {
        end.ending_signal = signo;
        typed_only = typed;
      }
      if (child_alive && !typed) {
        signal_tree(pid, true, signal_passed_on(signo));
        deadline = Clock::now() + grace;
      }
    }
  }
}

}  // namespace ivra::platform::posix
