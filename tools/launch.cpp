#include "tools/launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/posix/die_of.hpp"
#include "tools/tool_error.hpp"

extern char** environ;

namespace ivra::tools {
namespace {

// A descriptor closed when it goes out of scope. Opened close-on-exec, so the
// child keeps only the copy that dup2 gives it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  void dup_to(int fd, int target) { ::posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int open_input(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(errno == ENOENT ? "File not found" : "Access denied");
  // A folder opens for reading on the host, but holds no input.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw ToolError("Access denied");
  }
  return fd;
}

int open_output(const std::string& path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) throw ToolError("File creation error");
  return fd;
}

// SIGTERM and SIGHUP while the program runs are passed on to it: the
// program is waited for (killed after a grace period) and the interpreter
// then dies of the signal, so that nothing it started runs on after it.
// The signals are held back, and SIGCHLD with them, so that both are
// waited for in one place.
class EndingSignals {
 public:
  EndingSignals() {
    sigemptyset(&waited_);
    for (int signo : {SIGTERM, SIGHUP}) {
      struct sigaction current {};
      ::sigaction(signo, nullptr, &current);
      // Ignored at start (nohup): held back, it would be kept, not dropped.
      if (current.sa_handler != SIG_IGN) sigaddset(&waited_, signo);
    }
    sigaddset(&waited_, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &waited_, &old_);
  }
  ~EndingSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  const sigset_t& old_mask() const { return old_; }
  int signal() const { return signal_; }

  // The wait status of `child`.
  int wait_for(pid_t child) {
    constexpr int kGraceSeconds = 5;
    time_t deadline = 0;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(child, &status, WNOHANG);
      if (got == child) return status;
      if (got < 0 && errno != EINTR)
        throw ToolError(std::string("Lost the program: ") + std::strerror(errno));
      if (signal_ != 0 && ::time(nullptr) >= deadline) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
      }
      timespec tick{0, 100'000'000};  // a SIGCHLD taken elsewhere is not waited on forever
      const int signo = ::sigtimedwait(&waited_, nullptr, &tick);
      if ((signo == SIGTERM || signo == SIGHUP) && signal_ == 0) {
        signal_ = signo;
        ::kill(child, signo);
        deadline = ::time(nullptr) + kGraceSeconds;
      }
    }
  }

 private:
  sigset_t waited_;
  sigset_t old_;
  int signal_ = 0;
};

// The child starts with the signal mask the interpreter was started with.
class SpawnMask {
 public:
  explicit SpawnMask(const sigset_t& mask) {
    ::posix_spawnattr_init(&attr_);
    ::posix_spawnattr_setsigmask(&attr_, &mask);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnMask() { ::posix_spawnattr_destroy(&attr_); }
  SpawnMask(const SpawnMask&) = delete;
  SpawnMask& operator=(const SpawnMask&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& args,
                const HostRedirections& redirections) {
  Descriptor input(redirections.input ? open_input(*redirections.input) : -1);
  Descriptor output(redirections.output ? open_output(*redirections.output, redirections.append)
                                        : -1);
  FileActions actions;
  if (input.get() >= 0) actions.dup_to(input.get(), STDIN_FILENO);
  if (output.get() >= 0) actions.dup_to(output.get(), STDOUT_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  EndingSignals ending;
  SpawnMask mask(ending.old_mask());
  pid_t child = 0;
  int error =
      ::posix_spawn(&child, program.c_str(), actions.get(), mask.get(), argv.data(), environ);
  if (error != 0) throw ToolError("Cannot execute " + program + ": " + std::strerror(error));

  const int status = ending.wait_for(child);
  if (ending.signal() != 0) platform::posix::die_of(ending.signal());
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace ivra::tools
