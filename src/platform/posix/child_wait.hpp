#pragma once
// Waiting for a child program while an ending signal may come. While the
// child runs, SIGTERM and SIGHUP are held back and taken here instead of
// ending this program at once: one is passed on to the child, the child gets
// a grace period to end (then it is killed), and the caller dies of the
// signal afterwards, once it has put its own house in order. SIGCHLD is held
// too, so that the child's end and a signal are waited for in one place.

#include <signal.h>
#include <sys/types.h>

#include <chrono>

namespace ivra::platform::posix {

struct ChildEnd {
  int status = 0;         // the wait status
  int ending_signal = 0;  // the SIGTERM or SIGHUP passed on, if any
  int error = 0;          // the child could not be waited for: errno
};

class ChildWait {
 public:
  // Holds the signals back from now on, until destroyed; one ignored at
  // start (nohup) is left alone, and so stays ignored.
  ChildWait();
  // A second ending signal that came after the first stays pending and is
  // taken when the caller dies of the first.
  ~ChildWait();
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;

  // The mask in force before the signals were held back.
  const sigset_t& old_mask() const { return old_; }

  ChildEnd until_ended(pid_t pid, std::chrono::milliseconds grace);

 private:
  sigset_t waited_;
  sigset_t old_;
};

}  // namespace ivra::platform::posix
