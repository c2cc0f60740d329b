#include "platform/posix/posix_launcher.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/child_wait.hpp"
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
