#pragma once
// A terminal on the master side of a pseudo-terminal, for the program's
// terminal code to run against on the slave side: it keeps everything the
// program writes and, from a thread of its own, answers each device
// attributes request (the sentinel behind every query) at once, after the
// replies to the queries before it: those of the kind of terminal it plays
// (terminal_profile.hpp), the cursor position report, and what the test
// told it to answer. The tests and the benchmarks share it.

#include <termios.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "support/terminal_profile.hpp"

namespace ivra::test {

class FakeTerminal {
 public:
  struct Answers {
    // The cursor position reported, or none (the query is not answered).
    std::optional<platform::Position> report = platform::Position{1, 1};
    // Whether the device attributes query goes unanswered too (a line that
    // answers nothing at all).
    bool mute = false;
    // The kind of terminal it plays, for its other answers.
    TerminalProfile::Kind kind = TerminalProfile::Kind::plain;
  };

  // An 80x25 terminal. Its mode has a few settings off their defaults, so
  // that a program that gives back another mode than it found is seen.
  FakeTerminal() : FakeTerminal(Answers{}) {}
  explicit FakeTerminal(Answers answers, int rows = 25, int cols = 80);
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // The program's side.
  int tty() const { return slave_; }
  // The mode the program found, and the mode now.
  const termios& found() const { return found_; }
  termios mode() const;

  void set_report(std::optional<platform::Position> report);
  // What the terminal sends back to `query` (before the attributes reply
  // to the sentinel behind it, when it was asked since the sentinel before);
  // a query it has no answer for gets only that reply.
  void answer(std::string query, std::string reply);
  // Bytes as the terminal sends them: keys, replies.
  void type(std::string_view bytes);
  // The terminal goes away: the program reads the end of its input.
  void hang_up();
  // Everything the program has written so far.
  std::string output();
  // What the program has left changed of what the terminal was found with
  // ("" when nothing), and Alt with `c` as the terminal would send it now.
  std::string differences();
  std::string alt(char c);
  // The terminal's new size, as a window system sets it (SIGWINCH follows).
  void resize(int rows, int cols);

 private:
  void read_loop();
  void stop_reading();

  int master_ = -1;
  int slave_ = -1;
  termios found_{};
  Answers answers_;
  TerminalProfile profile_;
  std::vector<std::pair<std::string, std::string>> replies_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

}  // namespace ivra::test
