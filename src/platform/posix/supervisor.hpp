#pragma once
// The process the shell starts only watches over the program's work, which
// runs in its child, the worker. However the worker dies (SIGKILL and the
// OOM killer included, which no handler of its own can hear), the
// supervisor is left to put things right: it ends what is left of the
// command's process tree (it is a child subreaper for the whole run, so
// that the tree's orphans come to it), gives the terminal back as the
// worker had it to give back, writes the line the worker could not, and
// ends as the worker did. On every other road it adds nothing: no byte to
// the terminal, the worker's status as its own.
//
// What the supervisor needs to know, the worker publishes into memory the
// two share, as it changes: the terminal mode found and the bytes that
// hand the terminal back (the signal guard's own), whether the terminal is
// the program's, lent to a child or given back, whether the outcome line
// has been written, and a note of the program's own about where the run
// stands. Each publication does nothing when the program is not supervised.
//
// Signals sent to the supervisor alone (kill of its pid) are passed on to
// the worker; those the terminal sent the whole process group (Ctrl+C,
// Ctrl+Z, a hang-up, a resize) reached the worker already. When the worker
// stops, the supervisor stops with the same signal, so that the shell sees
// the job stop; when continued, it makes sure the worker is too.

#include <termios.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ivra::platform::posix {

// What the supervisor writes on standard error when the worker died of
// `signo` without saying so, given the worker's last note. Runs in the
// supervisor, once the command's tree is gone and the terminal handed back.
using UntoldLine = std::function<std::string(std::string_view note, int signo)>;

// In the worker (or, when no child can be made, in the program alone):
// returns. In the supervisor: never returns; it exits with the worker's
// status, or dies of the signal the worker died of.
void supervise(const UntoldLine& untold_line);

// Where the terminal stands, as the supervisor would hand it back.
enum class TerminalHold {
  not_ours,  // never taken, given back, or the program is stopped
  ours,      // the program's: the reset bytes and the mode found put it back
  lent,      // a child program has it, in the mode found
};

// The worker's side.
void publish_terminal(TerminalHold hold);
void publish_found_mode(const termios& found);
void publish_reset_bytes(std::string_view bytes);  // kept when longer than kResetRoom
void publish_told();                               // the outcome line is out
void publish_note(std::string_view note);          // kept when longer than kNoteRoom
bool supervised();

inline constexpr std::size_t kResetRoom = 2048;
inline constexpr std::size_t kNoteRoom = 2048;

}  // namespace ivra::platform::posix
