#include "tools/emulator_start.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/spawn.hpp"

extern char** environ;

namespace ivra::tools {
namespace {

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void child_fails(int report) {
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

EmulatorProcess start_emulator(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, const std::string& log,
                               const sigset_t& mask) {
  const ivra::platform::posix::ChildArgv argv(program, args);

  // The exec's failure comes back through this pipe; its success closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {0, errno};
  const pid_t parent = ::getpid();
  EmulatorProcess started;
  started.pid = ::fork();
  if (started.pid < 0) {
    started.error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return started;
  }
  if (started.pid == 0) {
    ::close(report[0]);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fails(report[1]);
    // This process may have ended before the request was made, and its
    // death would then never be told: the parent is another by now.
    if (::getppid() != parent) ::_exit(127);
    if (::chdir(folder.c_str()) != 0) child_fails(report[1]);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) child_fails(report[1]);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0)
      child_fails(report[1]);
    if (in > STDERR_FILENO) ::close(in);
    if (out > STDERR_FILENO) ::close(out);
    if (::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) child_fails(report[1]);
    ::execve(program.c_str(), argv.get(), environ);
    child_fails(report[1]);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    // It never became the emulator: reap it, so that no child is left.
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {0, error};
  }
  return started;
}

}  // namespace ivra::tools
