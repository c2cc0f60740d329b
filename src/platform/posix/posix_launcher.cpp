#include "platform/posix/posix_launcher.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/posix/terminal_session.hpp"

extern char** environ;

namespace ivra::platform::posix {

namespace {

// While the child runs, a Ctrl+C or Ctrl+\ typed at it is meant for it: the
// installer ignores both, as system() does, and the child gets them at their
// default unless the installer's own caller had them ignored.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~ChildSignals() {
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
    ::sigaction(SIGINT, &old_int_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  sigset_t child_defaults() const {
    sigset_t set;
    sigemptyset(&set);
    if (!ignored(old_int_)) sigaddset(&set, SIGINT);
    if (!ignored(old_quit_)) sigaddset(&set, SIGQUIT);
    return set;
  }

 private:
  static bool ignored(const struct sigaction& a) {
    return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
  }
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// While the child runs, SIGTERM and SIGHUP are held back and taken here
// instead of ending the program at once: one is passed on to the child, the
// child gets `grace` to end (then it is killed), and the program dies of the
// signal afterwards, when it has handed the terminal back. SIGCHLD is held
// too, so that the child's end and a signal are waited for in one place.
bool ignored_now(int signo) {
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

struct ChildEnd {
  int status = 0;         // the wait status
  int ending_signal = 0;  // the SIGTERM or SIGHUP passed on, if any
};

class ChildWait {
 public:
  ChildWait() {
    sigemptyset(&waited_);
    // One ignored at start stays ignored (nohup): held back, it would be
    // kept for us instead of dropped.
    for (int signo : {SIGTERM, SIGHUP})
      if (!ignored_now(signo)) sigaddset(&waited_, signo);
    sigaddset(&waited_, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &waited_, &old_);
  }
  ~ChildWait() {
    // A second ending signal that came after the first stays pending and
    // is taken when the program dies of the first.
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
  }
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;

  ChildEnd until_ended(pid_t pid, std::chrono::milliseconds grace) {
    ChildEnd end;
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(pid, &status, WNOHANG);
      if (got == pid || (got < 0 && errno != EINTR)) {
        end.status = status;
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

 private:
  sigset_t waited_;
  sigset_t old_;
};

class SpawnAttributes {
 public:
  SpawnAttributes(const sigset_t& defaults) {
    ::posix_spawnattr_init(&attr_);
    sigset_t mask;
    ::sigprocmask(SIG_SETMASK, nullptr, &mask);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    ::posix_spawnattr_setsigmask(&attr_, &mask);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

LaunchResult launch_result_of(int spawn_error) {
  switch (spawn_error) {
    case 0:
      return LaunchResult::started;
    case ENOMEM:
    case EAGAIN:
      return LaunchResult::no_resources;
    default:
      // Not found, not a directory on the way, not executable, not a
      // program, a loop of links, arguments too long ...
      return LaunchResult::refused;
  }
}

std::vector<std::string> PosixLauncher::environment() const {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

LaunchReport PosixLauncher::run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ChildSignals child_signals;
  // The child starts with the mask in force now, before the wait holds
  // back the signals it waits for.
  SpawnAttributes attributes(child_signals.child_defaults());
  ChildWait wait;
  if (session_ != nullptr) session_->hand_over();
  pid_t pid = 0;
  // Directly, by path: no shell in between and no search of PATH.
  const int error =
      ::posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
  LaunchReport report;
  if (error == 0) {
    const ChildEnd end = wait.until_ended(pid, grace_);
    report.ending_signal = end.ending_signal;
    if (WIFEXITED(end.status)) report.exit_status = WEXITSTATUS(end.status);
    if (WIFSIGNALED(end.status)) report.signal = WTERMSIG(end.status);
  }
  if (session_ != nullptr) session_->take_back();
  report.result = launch_result_of(error);
  report.error = error;
  if (report.result == LaunchResult::started && (report.signal != 0 || report.exit_status != 0))
    report.result = LaunchResult::failed;
  return report;
}

}  // namespace ivra::platform::posix
