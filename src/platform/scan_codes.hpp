#pragma once
// Scan codes of the PC keyboard: the number of the key (or of an extended
// key with its shift state) that the keyboard services report with every
// keystroke. Named here once, for the console that gives the keys a meaning
// and for the platforms that turn a terminal's keys into keystrokes.

#include <cstdint>

namespace ivra::platform::scan {

// Keys that also type a character.
inline constexpr std::uint8_t esc = 0x01;
inline constexpr std::uint8_t key_1 = 0x02;  // the top row, 1 to =, in order
inline constexpr std::uint8_t key_6 = 0x07;
inline constexpr std::uint8_t minus = 0x0C;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t q = 0x10;  // the letter rows, each in key order
inline constexpr std::uint8_t p = 0x19;
inline constexpr std::uint8_t right_bracket = 0x1B;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t a = 0x1E;
inline constexpr std::uint8_t l = 0x26;
inline constexpr std::uint8_t backslash = 0x2B;
inline constexpr std::uint8_t z = 0x2C;
inline constexpr std::uint8_t m = 0x32;
inline constexpr std::uint8_t space = 0x39;

// Extended keys, reported with character code 0.
inline constexpr std::uint8_t ctrl_2 = 0x03;
inline constexpr std::uint8_t shift_tab = 0x0F;  // the Tab key's own code
inline constexpr std::uint8_t f1 = 0x3B;         // F1 to F10 in order
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shift_f1 = 0x54;  // each block of ten in F-key order
inline constexpr std::uint8_t ctrl_f1 = 0x5E;
inline constexpr std::uint8_t alt_f1 = 0x68;
inline constexpr std::uint8_t ctrl_prtsc = 0x72;
inline constexpr std::uint8_t ctrl_left = 0x73;
inline constexpr std::uint8_t ctrl_right = 0x74;
inline constexpr std::uint8_t ctrl_end = 0x75;
inline constexpr std::uint8_t ctrl_page_down = 0x76;
inline constexpr std::uint8_t ctrl_home = 0x77;
inline constexpr std::uint8_t alt_1 = 0x78;  // Alt+1 to Alt+9 in order
inline constexpr std::uint8_t alt_0 = 0x81;
inline constexpr std::uint8_t alt_minus = 0x82;
inline constexpr std::uint8_t alt_equals = 0x83;
inline constexpr std::uint8_t ctrl_page_up = 0x84;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f11 = 0x87;  // then Shift+F12, and so on in pairs
inline constexpr std::uint8_t ctrl_f11 = 0x89;
inline constexpr std::uint8_t alt_f11 = 0x8B;
inline constexpr std::uint8_t alt_f12 = 0x8C;

}  // namespace ivra::platform::scan
