#pragma once
// The signals whose default action ends the process, as this program sorts
// them: those sent from outside, and those a fault of the program's own
// raises. Both end the program only after the terminal is handed back and
// the outcome line is written; while a child program runs, the launcher
// takes them instead and ends the child's whole process tree first.

#include <signal.h>

namespace ivra::platform::posix {

// Sent from outside (kill, a timer, a resource limit, a broken pipe).
inline constexpr int kTerminatingSignals[] = {
    SIGTERM,   SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Faults: the same, even though the program is in no state to do more.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The signal a child's process tree is asked to end with when signal
// `signo` ends this program: a hang-up, an interrupt or a termination is
// the child's business too and is passed on as it came; anything else (a
// fault, a broken pipe, a timer of this program's own) says nothing to the
// child, which is asked to end in the usual way.
constexpr int signal_passed_on(int signo) {
  return signo == SIGHUP || signo == SIGINT ? signo : SIGTERM;
}

}  // namespace ivra::platform::posix
