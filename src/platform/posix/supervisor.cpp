#include "platform/posix/supervisor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/posix/child_wait.hpp"
#include "platform/posix/die_of.hpp"
#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

namespace {

template <std::size_t N>
struct Slot {
  char bytes[N];
  std::size_t size = 0;
};

// Two slots each, so that a worker killed while it fills one leaves the
// other whole. The supervisor reads only once the worker is gone.
struct Shared {
  std::atomic<int> hold{static_cast<int>(TerminalHold::not_ours)};
  std::atomic<bool> found_set{false};
  termios found{};
  Slot<kResetRoom> resets[2];
  std::atomic<int> reset{0};
  Slot<kNoteRoom> notes[2];
  std::atomic<int> note{0};
  std::atomic<bool> told{false};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the shared page is written from signal handlers and read by another process");

Shared* g_shared = nullptr;  // the worker's view; null when not supervised

template <std::size_t N>
void fill(Slot<N> (&slots)[2], std::atomic<int>& current, std::string_view bytes) {
  if (bytes.size() > N) return;
  const int next = 1 - current.load();
  if (!bytes.empty()) std::memcpy(slots[next].bytes, bytes.data(), bytes.size());
  slots[next].size = bytes.size();
  current.store(next);
}

template <std::size_t N>
std::string_view read(const Slot<N> (&slots)[2], const std::atomic<int>& current) {
  const Slot<N>& slot = slots[current.load()];
  return {slot.bytes, slot.size};
}

bool ignored_at_start(int signo) {
  struct sigaction current {};
  if (::sigaction(signo, nullptr, &current) != 0) return true;  // not a signal to take
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

// Every signal the supervisor takes, to pass on or to act on: all but those
// it cannot, and those its caller had it ignore (nohup's hang-up stays
// ignored; the worker inherits the same).
sigset_t taken_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    if (signo == SIGKILL || signo == SIGSTOP) continue;
    // The C library's own real-time signals, below SIGRTMIN, are not ours.
    if (signo > SIGSYS && signo < SIGRTMIN) continue;
    if (signo != SIGCHLD && ignored_at_start(signo)) continue;
    sigaddset(&set, signo);
  }
  sigaddset(&set, SIGCHLD);
  return set;
}

void wait_up_to(const sigset_t& set, long nanoseconds) {
  const timespec span{0, nanoseconds};
  siginfo_t info{};
  (void)::sigtimedwait(&set, &info, &span);
}

class Supervisor {
 public:
  Supervisor(Shared& shared, pid_t worker, sigset_t taken, const UntoldLine& untold)
      : shared_(shared), worker_(worker), taken_(taken), untold_(untold) {
    sigemptyset(&child_only_);
    sigaddset(&child_only_, SIGCHLD);
  }

  [[noreturn]] void run() {
    for (;;) {
      reap();
      siginfo_t info{};
      const int signo = ::sigwaitinfo(&taken_, &info);
      if (signo <= 0 || signo == SIGCHLD) continue;
      if (signo == SIGCONT) {
        wake_worker();
        continue;
      }
      // Sent by the terminal to the whole foreground process group (a key,
      // a hang-up, a resize): the worker got it as well.
      if (info.si_code == SI_KERNEL) continue;
      ::kill(worker_, signo);
    }
  }

 private:
  // What has changed below: the worker's stops and its end, orphans of the
  // command's tree handed here.
  void reap() {
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(-1, &status, WNOHANG | WUNTRACED | WCONTINUED);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      if (got != worker_) continue;
      if (WIFSTOPPED(status)) {
        worker_stopped_ = true;
        stop_as(WSTOPSIG(status));
      } else if (WIFCONTINUED(status)) {
        worker_stopped_ = false;
      } else {
        end(status);
      }
    }
  }

  // The job stops as its worker did, so that the shell sees it stopped.
  static void stop_as(int signo) {
    if (signo == SIGSTOP) {
      ::raise(SIGSTOP);
      return;
    }
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    // The terminal's own (which the worker had too) may be waiting here:
    // taken first, it would stop this process a second time once continued.
    const timespec now{0, 0};
    siginfo_t info{};
    while (::sigtimedwait(&only, &info, &now) == signo) {
    }
    raise_by_default(signo);  // unblocked for the stop; here again after SIGCONT
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
  }

  // Continued: the worker too. The shell's continue goes to the whole
  // process group and reaches the worker a moment later; a continue sent to
  // this process alone is passed on.
  void wake_worker() {
    reap();
    for (int look = 0; worker_stopped_ && look < 20; ++look) {
      wait_up_to(child_only_, 1'000'000);
      reap();
    }
    if (worker_stopped_) ::kill(worker_, SIGCONT);
  }

  // What is left of the command's tree goes at once: nobody is left to tell
  // what it does. Killed, and killed again while any is left, in case one
  // started another meanwhile.
  void end_what_is_left() {
    for (;;) {
      for (pid_t pid : descendants()) ::kill(pid, SIGKILL);
      for (;;) {
        const pid_t got = ::waitpid(-1, nullptr, WNOHANG);
        if (got > 0 || (got < 0 && errno == EINTR)) continue;
        if (got < 0) return;  // no child left
        break;
      }
      wait_up_to(child_only_, 10'000'000);
    }
  }

  // As the worker's own end would have: the drawing modes undone, the
  // cursor put where its line goes, and the mode found put back; also while
  // a child had the terminal, as the worker does once its child has ended.
  // Not when the job is no longer in the foreground: the shell has the
  // terminal then.
  void hand_back_terminal() {
    const auto hold = static_cast<TerminalHold>(shared_.hold.load());
    if (hold == TerminalHold::not_ours) return;
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    if (::tcgetpgrp(tty) == ::getpgrp()) {
      (void)write_all(tty, read(shared_.resets, shared_.reset));
      if (shared_.found_set.load()) ::tcsetattr(tty, TCSAFLUSH, &shared_.found);
    }
    ::close(tty);
  }

  [[noreturn]] void end(int status) {
    end_what_is_left();
    if (WIFSIGNALED(status)) {
      const int signo = WTERMSIG(status);
      if (!shared_.told.load()) {
        hand_back_terminal();
        if (untold_)
          (void)write_all(STDERR_FILENO, untold_(read(shared_.notes, shared_.note), signo));
      }
      // The worker left a core file if it was to; this process has none to leave.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      die_of(signo);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }

  Shared& shared_;
  pid_t worker_;
  sigset_t taken_;
  sigset_t child_only_;
  const UntoldLine& untold_;
  bool worker_stopped_ = false;
};

}  // namespace

void supervise(const UntoldLine& untold_line) {
  void* page =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;  // unsupervised, as before
  auto* shared = new (page) Shared{};

  // An ignored SIGCHLD would have the kernel reap the worker unseen.
  struct sigaction child_default {};
  child_default.sa_handler = SIG_DFL;
  sigemptyset(&child_default.sa_mask);
  struct sigaction child_before {};
  ::sigaction(SIGCHLD, &child_default, &child_before);

  const sigset_t taken = taken_signals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &taken, &before);
  int was_subreaper = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &was_subreaper);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t supervisor = ::getpid();
  const pid_t worker = ::fork();
  if (worker != 0) {
    if (worker > 0) Supervisor(*shared, worker, taken, untold_line).run();
    // No child could be made: the program runs alone.
    ::prctl(PR_SET_CHILD_SUBREAPER, was_subreaper);
    ::munmap(page, sizeof(Shared));
  } else {
    g_shared = shared;
    // Should the supervisor be killed outright, the work ends as at a
    // hang-up: its terminal is handed back and its line written.
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != supervisor) ::kill(::getpid(), SIGHUP);
  }
  ::sigaction(SIGCHLD, &child_before, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool supervised() {
  return g_shared != nullptr;
}

void publish_terminal(TerminalHold hold) {
  if (g_shared != nullptr) g_shared->hold.store(static_cast<int>(hold));
}

void publish_found_mode(const termios& found) {
  if (g_shared == nullptr) return;
  g_shared->found = found;
  g_shared->found_set.store(true);
}

void publish_reset_bytes(std::string_view bytes) {
  if (g_shared != nullptr) fill(g_shared->resets, g_shared->reset, bytes);
}

void publish_told() {
  if (g_shared != nullptr) g_shared->told.store(true);
}

void publish_note(std::string_view note) {
  if (g_shared != nullptr) fill(g_shared->notes, g_shared->note, note);
}

}  // namespace ivra::platform::posix
