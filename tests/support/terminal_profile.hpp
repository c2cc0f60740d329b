#pragma once
// A terminal of a known kind as far as its answers and its kept state go:
// it reads what a program writes, keeps what that sets (private modes, the
// cursor's style and colour, the palette, the keyboard protocol's stack,
// modifyOtherKeys), answers the queries it knows as that terminal does, and
// sends Alt with a letter as the program has it asked for. The fake
// terminal and the pseudo-terminal harness both answer through one; what
// the program left it with at the end is compared with what it found.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ivra::test {

class TerminalProfile {
 public:
  enum class Kind {
    plain,   // answers the sentinel and the cursor query alone
    xterm,   // xterm 379 with 1036 set (metaSendsEscape) and a steady block cursor
    vte,     // VTE 0.70: modes and palette answered, no cursor style, no 24-bit word
    kitty,   // kitty 0.26: the keyboard protocol's query answered
    urxvt,   // urxvt 9.30: modes answered; palette and cursor colour taken, never told
    silent,  // answers nothing at all, not even the sentinel
  };

  // Everything a program can leave changed.
  struct State {
    std::map<int, bool> modes;  // private modes: set or reset
    int cursor_style = 0;       // DECSCUSR's number
    std::array<std::string, 16> palette;
    std::string cursor_colour;
    std::vector<int> keyboard_stack;  // the keyboard protocol's pushed flags
    int modify_other_keys = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  // What a sentinel (CSI c) found in the output brings back, in order.
  struct Sentinel {
    std::string answers;        // to the queries since the previous sentinel
    bool cursor_asked = false;  // a cursor query (CSI 6n) came right before it
    std::string asked;          // the output since the previous sentinel
  };

  explicit TerminalProfile(Kind kind = Kind::plain);

  Kind kind() const { return kind_; }
  // The TERM such a terminal sets.
  const char* term() const;
  bool answers_sentinel() const { return kind_ != Kind::silent; }

  // The program's output as it comes (a sequence may be split between two
  // calls): the sentinels in it, each with what the terminal answers.
  std::vector<Sentinel> feed(std::string_view bytes);

  const State& found() const { return found_; }
  const State& now() const { return now_; }
  // "" when `now()` is `found()`; otherwise what differs, one a line.
  std::string differences() const;

  // Alt with the letter `c` as this terminal sends it now: in the keyboard
  // protocol's form once pushed, in modifyOtherKeys' where xterm has it on,
  // otherwise ESC and the letter.
  std::string alt(char c) const;

 private:
  void sequence(char introducer, std::string_view body);
  void osc(std::string_view body);

  Kind kind_;
  State found_;
  State now_;
  std::string pending_;  // an unfinished sequence
  std::string answers_;
  std::string asked_;
  bool cursor_asked_ = false;
  std::vector<Sentinel> sentinels_;
};

}  // namespace ivra::test
