#include "platform/posix/posix_launcher.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/child_wait.hpp"
#include "platform/posix/spawn.hpp"
#include "platform/posix/terminal_session.hpp"

extern char** environ;  // the environment() the child gets

namespace ivra::platform::posix {

namespace {

// While the child runs, a Ctrl+C or Ctrl+\ typed at it is meant for it: the
// installer ignores both, as system() does, and the child gets them at their
// default unless the installer's own caller had them ignored. With no
// controlling terminal nothing is typed: a SIGQUIT can only be meant for the
// installer, and ends it as the other ending signals do. (SIGINT stays
// ignored either way: the installer never takes it as an end.)
class ChildSignals {
 public:
  explicit ChildSignals(bool terminal) : quit_(terminal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    if (quit_) ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~ChildSignals() {
    if (quit_) ::sigaction(SIGQUIT, &old_quit_, nullptr);
    ::sigaction(SIGINT, &old_int_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  sigset_t child_defaults() const {
    sigset_t set;
    sigemptyset(&set);
    if (!ignored(old_int_)) sigaddset(&set, SIGINT);
    if (quit_ && !ignored(old_quit_)) sigaddset(&set, SIGQUIT);
    return set;
  }

 private:
  static bool ignored(const struct sigaction& a) {
    return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
  }
  bool quit_;
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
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
  ChildSignals child_signals(keys_ == SignalKeys::may_be_typed);
  ChildWait wait;
  if (session_ != nullptr) session_->hand_over();
  // The child starts with the mask in force before the wait held back the
  // signals it waits for.
  const Spawned child =
      spawn_child(program, args, nullptr, wait.old_mask(), child_signals.child_defaults());
  LaunchReport report;
  if (child.error == 0) {
    const ChildEnd end = wait.until_ended(child.pid, grace_);
    report.ending_signal = end.ending_signal;
    report.leftovers = end.leftovers;
    if (WIFEXITED(end.status)) report.exit_status = WEXITSTATUS(end.status);
    if (WIFSIGNALED(end.status)) report.signal = WTERMSIG(end.status);
  }
  if (session_ != nullptr) session_->take_back();
  report.result = launch_result_of(child.error);
  report.error = child.error;
  if (report.result == LaunchResult::started && (report.signal != 0 || report.exit_status != 0))
    report.result = LaunchResult::failed;
  return report;
}

}  // namespace ivra::platform::posix
