#pragma once
// Waiting for a child program and everything it starts, while a signal may
// come that ends this program.
//
// The child's whole process tree is this program's to end. It stays in this
// program's process group, so that it shares the terminal as a DOS program
// shares the console (keys, Ctrl+C, Ctrl+Z reach it as they reach us, with
// no job control to relay); and this process becomes a child subreaper, so
// that whatever the tree leaves behind when a process in it dies is
// re-parented here, where it can be found and waited for.
//
// While the child runs, every signal that would end this program (those of
// ending_signals.hpp, and SIGINT, that were not ignored at start) is held
// back and taken here. The first one is passed on to every process of the
// tree, the tree gets a grace period, what is left is then killed, and the
// caller dies of the signal afterwards, once it has put its own house in
// order. A Ctrl+C typed at the terminal is the exception: the child got it
// too, so it is not passed on, and the child is waited for for as long as
// it takes (a later signal from outside is passed on as above). Once the
// child itself has ended, what it leaves running is killed at once: nobody
// is left to tell what it does. The wait returns only when the whole tree is
// gone.
//
// This process must have no other children of its own meanwhile: every child
// that ends is reaped here.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <vector>

namespace ivra::platform::posix {

// What a command interpreter gives the program it runs to end, once it is
// asked to end itself.
inline constexpr std::chrono::milliseconds kInterpreterGrace{5000};
// What the installer gives the interpreter: longer, so that an interpreter
// that passes the signal on has its own grace, its kill and its report of
// what the program did before the installer's kill, never at the same time.
inline constexpr std::chrono::milliseconds kChildGrace =
    kInterpreterGrace + std::chrono::seconds(2);

// What a Ctrl+C typed at the terminal means while the child runs. The
// child shares the terminal and got it too: it is left to the child, which
// then decides. A child that does not read the terminal (an emulator with a
// keyboard of its own, which may not hear the signal while it starts up)
// has it passed on as any other end, with the grace.
enum class TypedInterrupt { left_to_child, passed_on };

// Every process below this one, found afresh (the tree changes as it ends).
std::vector<pid_t> descendants();

struct ChildEnd {
  int status = 0;         // the child's wait status
  int ending_signal = 0;  // the signal that asked this program to end, if any
  bool killed = false;    // the grace ran out: the tree was killed
  int leftovers = 0;      // processes the child left running, killed after it ended
  int error = 0;          // the child could not be waited for: errno
};

class ChildWait {
 public:
  // Holds the signals back from now on, until destroyed, and makes this
  // process a subreaper until then.
  explicit ChildWait(TypedInterrupt typed = TypedInterrupt::left_to_child);
  ~ChildWait();
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;

  // The mask in force before the signals were held back: the child's.
  const sigset_t& old_mask() const { return old_; }

  // Waits until `pid` and every process of its tree have ended.
  ChildEnd until_ended(pid_t pid, std::chrono::milliseconds grace);

 private:
  TypedInterrupt typed_;
  sigset_t waited_;
  sigset_t old_;
  int was_subreaper_ = 0;
};

}  // namespace ivra::platform::posix
