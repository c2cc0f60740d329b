#pragma once
// A program run in a pseudo-terminal the way a shell runs a job: the test is
// the terminal (libvterm draws what the program writes, and its answers to
// the program's queries go back), a small job-control parent stands between
// them (so that a stop is a real stop), and the test can type, resize and
// send signals.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/terminal_profile.hpp"
#include "support/vterm_screen.hpp"

namespace ivra::test {

using std::chrono::milliseconds;

// Long enough for a sanitizer build on a loaded machine; a passing test
// never waits for it.
inline constexpr milliseconds kPatience{20'000};

struct PtyOptions {
  std::string program;
  std::vector<std::string> args;
  // Added to (value) or removed from (no value) the test's own environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  int rows = 25;
  int cols = 80;
  // What the terminal shows before the program starts, as output of
  // earlier programs; it leaves the cursor where they left it.
  std::string earlier_output;
  // The terminal mode the program finds (the pty's own when empty).
  std::optional<termios> mode;
  // Signals the program finds ignored (as under nohup).
  std::vector<int> ignored_signals;
  // When not 0, the terminal's replies come back as over a link of this
  // many bits per second: each goes out once the program's output before
  // it would have crossed that link (ten bits to a byte). 0: at once.
  int reply_link_bits_per_second = 0;
  // When set, the terminal answers as that kind of terminal does (libvterm
  // still draws, and reports the cursor) and keeps what the program sets.
  std::optional<TerminalProfile::Kind> answer_as;
};

class PtyRun {
 public:
  explicit PtyRun(PtyOptions options);
  ~PtyRun();  // kills the program if it still runs
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  VtermScreen& screen() { return screen_; }
  // The kind of terminal played (see PtyOptions::answer_as); null when
  // libvterm answers for itself.
  const TerminalProfile* profile() const { return profile_ ? &*profile_ : nullptr; }
  // Every byte the terminal has been given so far, in order: what came
  // before the program and what it wrote.
  const std::string& transcript() const { return transcript_; }
  pid_t pid() const { return pid_; }
  // The process doing the program's work: its child of the same name when
  // the program watches over its work from outside, or the program itself.
  pid_t worker() const;

  void type(std::string_view bytes);
  void signal(int signo);
  // To the program's whole process group, as a shell's fg and kill %1 do.
  void signal_group(int signo);
  // Gives the pty a new size (the program gets SIGWINCH); libvterm keeps
  // drawing at 80x25, which is all a test reads.
  void resize(int rows, int cols);
  // Draws on the terminal behind the program's back (as a shell does while
  // the program is stopped).
  void scribble(std::string_view bytes) { show(bytes); }

  // Lets the program run, drawing its output and answering its queries,
  // until `done()` holds or `patience` has passed. Whether it held.
  bool wait_until(const std::function<bool()>& done, milliseconds patience = kPatience);

  // Whether every signal sent to the program has reached its worker and
  // been taken there: none waits in either, and a program watching over its
  // worker is back waiting for the next.
  bool signals_taken() const;
  // Whether the program is blocked in a system call other than a write: it
  // has drawn all it had to draw and waits (for a key, a signal or time).
  // Read from the kernel, since a waiting program may show nothing new.
  bool waiting() const;
  bool stopped() const { return stopped_; }
  // From now on the terminal's replies are held back, never sent: the
  // program waits for them as long as it waits for a silent terminal.
  void hold_replies() { holding_ = true; }
  // Replies the slow link still holds (see reply_link_bits_per_second),
  // and whether it held any when the program ended: those reach whatever
  // reads the terminal next (the shell shows them at its prompt).
  bool replies_held() const { return !held_replies_.empty(); }
  bool replies_held_at_end() const { return replies_held_at_end_; }
  bool exited() const { return status_.has_value(); }
  // The wait status (as from waitpid) once the program has ended.
  std::optional<int> status() const { return status_; }
  // The pty's terminal mode as it stands now, and as the program found it.
  termios mode() const;
  const termios& mode_at_start() const { return mode_at_start_; }

 private:
  void pump(int timeout_ms);
  void show(std::string_view bytes);
  void send_due_replies();
  // One piece of the program's output, read in order: shown, and answered
  // as the terminal would.
  void take_output(std::string_view bytes);

  struct HeldReply {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };

  VtermScreen screen_;
  std::optional<TerminalProfile> profile_;
  std::string transcript_;
  int master_ = -1;
  int slave_ = -1;
  int reports_ = -1;  // from the job-control parent
  pid_t parent_ = -1;
  pid_t pid_ = -1;
  bool stopped_ = false;
  std::optional<int> status_;
  termios mode_at_start_{};
  int reply_link_rate_ = 0;
  std::chrono::steady_clock::time_point carried_at_{};
  std::deque<HeldReply> held_replies_;
  bool replies_held_at_end_ = false;
  bool holding_ = false;
};

// Field by field, as the terminal driver keeps them; "" when equal.
std::string mode_differences(const termios& before, const termios& after);

}  // namespace ivra::test
