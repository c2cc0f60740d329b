#include "platform/posix/posix_launcher.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  // The screen for a child that shares it, in a file of its own.
  back_.reset();
  int screen_fd = -1;
  FileActions actions;
  std::vector<std::string> env = environment();
  if (shared_) {
    screen_fd = ::memfd_create("ivra-screen", MFD_CLOEXEC);
    const std::string bytes = encode_shared_screen(*shared_);
    if (screen_fd >= 0 &&
        ::pwrite(screen_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
      actions.dup_to(screen_fd, kSharedScreenDescriptor);
      std::erase_if(env, [](const std::string& entry) {
        return entry.starts_with(std::string(kSharedScreenVariable) + "=");
      });
      env.push_back(std::string(kSharedScreenVariable) + "=" +
                    std::to_string(kSharedScreenDescriptor));
    } else if (screen_fd >= 0) {
      ::close(screen_fd);
      screen_fd = -1;
    }
    shared_.reset();
  }
  // The child starts with the mask in force before the wait held back the
  // signals it waits for.
  const Spawned child =
      spawn_child(program, args, screen_fd >= 0 ? actions.get() : nullptr, wait.old_mask(),
                  child_signals.child_defaults(), screen_fd >= 0 ? &env : nullptr);
  LaunchReport report;
  if (child.error == 0) {
    const ChildEnd end = wait.until_ended(child.pid, grace_);
    report.ending_signal = end.ending_signal;
    report.leftovers = end.leftovers;
    if (WIFEXITED(end.status)) report.exit_status = WEXITSTATUS(end.status);
    if (WIFSIGNALED(end.status)) report.signal = WTERMSIG(end.status);
  }
  if (screen_fd >= 0) {
    std::string bytes(kSharedScreenSize, '\0');
    if (::pread(screen_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
      const std::optional<SharedScreen> back = decode_shared_screen(bytes);
      if (back && back->handed_back) back_ = back;
    }
    ::close(screen_fd);
  }
  if (session_ != nullptr) session_->take_back();
  report.result = launch_result_of(child.error);
  report.error = child.error;
  if (report.result == LaunchResult::started && (report.signal != 0 || report.exit_status != 0))
    report.result = LaunchResult::failed;
  return report;
}

}  // namespace ivra::platform::posix
