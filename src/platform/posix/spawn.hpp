#pragma once
// Starting a child program directly, by path (no shell, no search of PATH),
// with the signal state it is to begin with. The installer's launcher and
// the host's command interpreter both start their children here.

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace ivra::platform::posix {

struct Spawned {
  pid_t pid = 0;
  int error = 0;  // 0: started; otherwise why not (an errno value)
};

// The descriptor moves a child gets as it starts, in the order added.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // The child's `target` becomes a copy of this process's `fd`.
  void dup_to(int fd, int target) { ::posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  // The child's `target` is `path`, opened there with `flags` and `mode`.
  void open_to(int target, const std::string& path, int flags, mode_t mode) {
    ::posix_spawn_file_actions_addopen(&actions_, target, path.c_str(), flags, mode);
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A child's argv: `program` as argv[0], then `args`, ended by a null, in
// storage of its own that lives as long as this value. Made before a fork,
// so that the child only reads it.
class ChildArgv {
 public:
  ChildArgv(const std::string& program, const std::vector<std::string>& args);
  ChildArgv(const ChildArgv&) = delete;
  ChildArgv& operator=(const ChildArgv&) = delete;
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Starts `program` with argv[0] its path, then `args`, and this process's
// environment, or `environment` when given. The child begins with signal
// mask `mask` and the signals of `defaults` at their default action;
// `actions` (may be null) are the descriptor moves it gets.
Spawned spawn_child(const std::string& program, const std::vector<std::string>& args,
                    const posix_spawn_file_actions_t* actions, const sigset_t& mask,
                    const sigset_t& defaults, char* const* environment = nullptr);

}  // namespace ivra::platform::posix
