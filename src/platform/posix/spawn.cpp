/*
 * Starts a child from a path, its arguments and two signal sets: the words become a null-ended
 * pointer array, the sets become spawn attributes, and one posix_spawn call takes both.
 */
#include "platform/posix/spawn.hpp"

extern char** environ;

namespace ivra::platform::posix {

namespace {

class SpawnAttributes {
 public:
  // Without the two flags, posix_spawn would ignore the stored mask and defaults.
  SpawnAttributes(const sigset_t& mask, const sigset_t& defaults) {
    ::posix_spawnattr_init(&attr_);
    ::posix_spawnattr_setsigmask(&attr_, &mask);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

ChildArgv::ChildArgv(const std::string& program, const std::vector<std::string>& args) {
  words_.reserve(args.size() + 1);
  words_.push_back(program);
  words_.insert(words_.end(), args.begin(), args.end());
  pointers_.reserve(words_.size() + 1);
  // Pointers are taken only once words_ is complete, as a later reallocation could move the
  // strings and leave them dangling.
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

Spawned spawn_child(const std::string& program, const std::vector<std::string>& args,
                    const posix_spawn_file_actions_t* actions, const sigset_t& mask,
                    const sigset_t& defaults, char* const* environment) {
  const ChildArgv argv(program, args);
  const SpawnAttributes attributes(mask, defaults);
  Spawned spawned;
  // The error number is returned, not left in errno; pid is meaningful only when it is 0.
  spawned.error = ::posix_spawn(&spawned.pid, program.c_str(), actions, attributes.get(),
                                argv.get(), environment != nullptr ? environment : environ);
  return spawned;
}

}  // namespace ivra::platform::posix
