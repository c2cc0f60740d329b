#pragma once
// The terminal's safety net. Whatever ends the program (a signal from
// outside, a crash, std::terminate, exit()), the handlers here put back the
// terminal mode found at start and send the reset string the display keeps
// up to date, using only async-signal-safe calls. Everything else a signal
// means (a break, a resize, coming back from a stop) is only noted here and
// acted on by the session's own code when it next waits for keys or draws.
//
// This is process-wide state by nature; one SignalGuard lives at a time.

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

#include "platform/posix/ending_signals.hpp"

namespace ivra::platform::posix {

// For each signal of ending_signals.hpp, the handlers hand the terminal
// back, write the line published for it, and the program dies of the signal
// as the sender meant, so that a parent sees the usual status.

struct SignalEvents {
  int interrupts = 0;      // SIGINT from outside: each one a Ctrl+Break
  bool resized = false;    // SIGWINCH
  bool continued = false;  // back from a stop: the terminal must be taken again
};

class SignalGuard {
 public:
  // `tty` and `found` are what the handlers restore. Installs the handlers
  // (not for a terminating signal that was ignored at start, so that nohup
  // and a shell's background jobs keep their meaning), std::set_terminate
  // and an exit hook.
  SignalGuard(int tty, const termios& found);
  // With no terminal to hand back (no controlling terminal at all): only the
  // handlers of ending_signals.hpp, which write the farewell and die of the
  // signal, and the same for SIGINT, which no line editor takes as a break
  // here (unless it was ignored at start); SIGTSTP and the rest keep their
  // dispositions, as nobody would act on them here.
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Becomes readable when an event is waiting; poll it along with the tty.
  int wake_fd() const;
  // The events since the last call; drains wake_fd().
  SignalEvents take_events();

  // The bytes that hand the terminal back, as things stand now (the display
  // refreshes them after every frame). Longer than kResetCapacity: ignored.
  void publish_reset(std::string_view bytes);
  static constexpr std::size_t kResetCapacity = 2048;

  // The line written on standard error after the terminal has been handed
  // back, when signal `signo` ends the program (line end included). The
  // program's own words for each way out stay with it; the handler only
  // copies bytes. Longer than kFarewellCapacity, or a signal not handled
  // here: ignored.
  void publish_farewell(int signo, std::string_view line);
  static constexpr std::size_t kFarewellCapacity = 1024;

  // While a child program has the terminal, the handlers leave it alone.
  void set_handed_over(bool handed_over);

  // The normal end: sends the reset bytes and restores the mode found at
  // start, once; the handlers do nothing after it.
  void restore();
};

// Keeps the signals whose handlers write to the terminal from arriving
// while the program itself writes to it, so their bytes never land in the
// middle of an escape sequence.
class TerminalWriteBlock {
 public:
  TerminalWriteBlock();
  ~TerminalWriteBlock();
  TerminalWriteBlock(const TerminalWriteBlock&) = delete;
  TerminalWriteBlock& operator=(const TerminalWriteBlock&) = delete;

 private:
  sigset_t old_;
};

}  // namespace ivra::platform::posix
