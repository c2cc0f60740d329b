#include "platform/posix/posix_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/interpreter_status.hpp"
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

// The command interpreter's channel for its own failures: a pipe whose
// writing end the child gets under the number the environment names. Read
// once the child has ended, without waiting: what the interpreter left
// running may hold the end open. The file of a shared screen, when there
// is one (`screen`), is handed over the same way.
class FailureChannel {
 public:
  explicit FailureChannel(int screen) {
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (!text.starts_with(std::string(kFailureChannelVariable) + "=") &&
          !text.starts_with(std::string(kSharedScreenVariable) + "="))
        entries_.emplace_back(*entry);
    }
    if (ends_[1] >= 0) {
      entries_.push_back(std::string(kFailureChannelVariable) + "=" + std::to_string(ends_[1]));
      // To itself: the child keeps it open across its exec.
      actions_.dup_to(ends_[1], ends_[1]);
    }
    if (screen >= 0) {
      entries_.push_back(std::string(kSharedScreenVariable) + "=" + std::to_string(screen));
      actions_.dup_to(screen, screen);
    }
    for (std::string& entry : entries_) environment_.push_back(entry.data());
    environment_.push_back(nullptr);
  }
  ~FailureChannel() {
    for (const int end : ends_) {
      if (end >= 0) ::close(end);
    }
  }
  FailureChannel(const FailureChannel&) = delete;
  FailureChannel& operator=(const FailureChannel&) = delete;

  const posix_spawn_file_actions_t* actions() const { return actions_.get(); }
  char* const* environment() const { return environment_.data(); }
  // Once the child has started: only it writes.
  void started() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  // What the child told; empty when nothing.
  std::string told() const {
    if (ends_[0] < 0) return {};
    char bytes[16];
    ssize_t got = 0;
    do {
      got = ::read(ends_[0], bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  int ends_[2] = {-1, -1};
  FileActions actions_;
  std::vector<std::string> entries_;
  std::vector<char*> environment_;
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
  // The screen for a child that shares it, in a memory file of its own.
  back_.reset();
  int screen_fd = -1;
  if (shared_) {
    screen_fd = ::memfd_create("ivra-screen", MFD_CLOEXEC);
    const std::string bytes = encode_shared_screen(*shared_);
    if (screen_fd >= 0 &&
        ::pwrite(screen_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      ::close(screen_fd);
      screen_fd = -1;
    }
    shared_.reset();
  }
  // The child starts with the mask in force before the wait held back the
  // signals it waits for.
  FailureChannel channel(screen_fd);
  const Spawned child = spawn_child(program, args, channel.actions(), wait.old_mask(),
                                    child_signals.child_defaults(), channel.environment());
  channel.started();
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
  // Only a status the interpreter ended with counts as its own failure.
  if (child.error == 0 && report.signal == 0) {
    const std::optional<InterpreterStatus> failure = told_failure(channel.told());
    report.interpreter_failed = failure && status_of(*failure) == report.exit_status;
  }
  return report;
}

}  // namespace ivra::platform::posix
