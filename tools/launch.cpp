#include "tools/launch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

  pid_t child = 0;
  int error = ::posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (error != 0) throw ToolError("Cannot execute " + program + ": " + std::strerror(error));

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw ToolError(std::string("Lost the program: ") + std::strerror(errno));
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace ivra::tools
