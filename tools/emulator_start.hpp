#pragma once
// Starting the DOS emulator so that it cannot outlive this process: it is
// killed by the system the moment this process ends, however it ends
// (SIGKILL included), as it holds nothing that needs saving. Forked by hand,
// as posix_spawn has no way to ask for that.

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace ivra::tools {

struct EmulatorProcess {
  pid_t pid = 0;
  int error = 0;  // 0: started; otherwise why not (an errno value)
};

// Starts `program` with argv[0] its path, then `args`, and this process's
// environment, in working folder `folder`, with standard input the null
// device and standard output and error `log` (made, mode 0600), beginning
// with signal mask `mask`. A `program` that cannot be executed reports why
// in `error`, with no process left.
EmulatorProcess start_emulator(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, const std::string& log,
                               const sigset_t& mask);

}  // namespace ivra::tools
