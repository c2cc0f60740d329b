#include "tools/launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/child_wait.hpp"
#include "platform/posix/die_of.hpp"
#include "platform/posix/spawn.hpp"
#include "tools/tool_error.hpp"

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

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& args,
                const HostRedirections& redirections) {
  Descriptor input(redirections.input ? open_input(*redirections.input) : -1);
  Descriptor output(redirections.output ? open_output(*redirections.output, redirections.append)
                                        : -1);
  platform::posix::FileActions actions;
  if (input.get() >= 0) actions.dup_to(input.get(), STDIN_FILENO);
  if (output.get() >= 0) actions.dup_to(output.get(), STDOUT_FILENO);

  // A signal that would end the interpreter while the program runs ends the
  // program's whole tree first; see ChildWait.
  platform::posix::ChildWait wait;
  sigset_t no_defaults;
  sigemptyset(&no_defaults);
  // The program starts with the signal mask the interpreter was started with.
  const platform::posix::Spawned child =
      platform::posix::spawn_child(program, args, actions.get(), wait.old_mask(), no_defaults);
  if (child.error != 0)
    throw ToolError("Cannot execute " + program + ": " + std::strerror(child.error));

  const platform::posix::ChildEnd end =
      wait.until_ended(child.pid, platform::posix::kInterpreterGrace);
  if (end.error != 0) throw ToolError(std::string("Lost the program: ") + std::strerror(end.error));
  // Asked to end, the interpreter ends as the program did: a program that
  // finished its work of itself within the grace has its status told, so
  // that whoever ran the command knows the work was done; one that was
  // ended leaves the interpreter to die of the signal, as it was meant to.
  if (end.ending_signal != 0 && !WIFEXITED(end.status)) platform::posix::die_of(end.ending_signal);
  if (WIFSIGNALED(end.status)) return 128 + WTERMSIG(end.status);
  return WEXITSTATUS(end.status);
}

}  // namespace ivra::tools
