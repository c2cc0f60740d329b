#pragma once
// What the bytes of a terminal's keys mean: one table of the sequences
// terminals send (xterm and its kind, tmux and screen, the Linux console,
// rxvt, st), the PC scan code behind a key with its modifiers, and the scan
// code of a typed character. Only keys a standard keyboard reports get a
// scan code here; keys that only an enhanced keyboard reports (Ctrl+Up,
// Alt+Left, ...) mean nothing to the console, so they are not produced.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ivra::platform::posix {

// Keys that reach the program only as escape sequences.
enum class TermKey : std::uint8_t {
  up,
  down,
  right,
  left,
  home,
  end,
  insert,
  del,
  page_up,
  page_down,
  back_tab,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

struct TermPress {
  TermKey key;
  Modifiers mods;
};

// How a key's sequence starts: CSI (ESC [), SS3 (ESC O), or the Linux
// console's CSI [ in front of a letter.
enum class Introducer : std::uint8_t { csi, ss3, linux_csi };

// What a sequence stands for: a key, or a character typed (the numeric
// keypad in application mode types what it shows).
struct KeyMeaning {
  std::optional<TermPress> press;
  char typed = 0;
};

// The key sent as `introducer` followed by `body` (parameters,
// intermediates and the final byte); empty when no terminal sends it for a
// key. Besides the forms in the table, the xterm modifier forms of its keys
// are read: CSI 1;m X for a key whose plain form ends in the letter X,
// SS3 m X and SS3 1;m X for those sent with SS3 (konsole, old VTE), CSI n;m~
// for a numbered key, and rxvt's CSI n$ (Shift), n^ (Ctrl), n@ (both).
std::optional<KeyMeaning> key_of_sequence(Introducer introducer, std::string_view body);

// A key in the encodings that tell Alt from Esc: the keyboard protocol's
// CSI code ; mods u and xterm's modifyOtherKeys CSI 27 ; mods ; code ~.
struct EncodedKey {
  enum class Kind : std::uint8_t {
    typed,     // a character or control code (`value`), as its byte would be typed
    unicode,   // a character beyond ASCII (`value` its code point)
    extended,  // a PC key with character code 0 (`value` its scan code)
    press,     // a key of the sequence table (`press`)
    none,      // a key the PC keyboard has no code for: no keystroke
  };
  Kind kind = Kind::none;
  char32_t value = 0;
  TermPress press{TermKey::up, {}};
};

// `body` (a CSI sequence's bytes after ESC [) in one of those encodings;
// empty when it is not one of them.
std::optional<EncodedKey> key_of_encoded_form(std::string_view body);

// The scan code the PC reports with character code 0. Held modifiers count
// as the PC counts them: Alt before Ctrl before Shift. Empty when a standard
// PC keyboard has no such key.
std::optional<std::uint8_t> pc_scan(TermPress press);

// The scan code of the key that types the ASCII character or control code
// `c` on a US keyboard; 0 when there is none.
std::uint8_t typed_scan(std::uint8_t c);

}  // namespace ivra::platform::posix
