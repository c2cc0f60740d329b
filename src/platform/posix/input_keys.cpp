#include "platform/posix/input_keys.hpp"

#include <array>
#include <string_view>

#include "platform/scan_codes.hpp"

namespace ivra::platform::posix {

namespace {

using ScanTable = std::array<std::uint8_t, 128>;

constexpr ScanTable make_typed_scans() {
  ScanTable t{};
  struct KeyRow {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t first_scan;
  };
  constexpr KeyRow rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", scan::key_1},
      {"qwertyuiop[]", "QWERTYUIOP{}", scan::q},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::a},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::backslash},
  };
  for (const KeyRow& row : rows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
      t[static_cast<std::uint8_t>(row.plain[i])] = scan;
      t[static_cast<std::uint8_t>(row.shifted[i])] = scan;
    }
  }
  // Ctrl with a letter types the letter's control code on the letter's key.
  for (char c = 'a'; c <= 'z'; ++c) t[c - 'a' + 1] = t[static_cast<std::uint8_t>(c)];
  // Keys of their own, some sharing a control code with a Ctrl+letter.
  t[' '] = scan::space;
  t[0x08] = scan::backspace;
  t[0x09] = scan::tab;
  t[0x0A] = scan::enter;  // Ctrl+Enter
  t[0x0D] = scan::enter;
  t[0x1B] = scan::esc;
  t[0x1C] = scan::backslash;      // Ctrl+Backslash
  t[0x1D] = scan::right_bracket;  // Ctrl+]
  t[0x1E] = scan::key_6;          // Ctrl+^ (Ctrl+6)
  t[0x1F] = scan::minus;          // Ctrl+_ (Ctrl+minus)
  t[0x7F] = scan::backspace;      // Ctrl+Backspace
  return t;
}

constexpr ScanTable kTypedScans = make_typed_scans();

// Cursor keys, by TermKey up..page_down; 0 where the PC has no such key.
constexpr std::array<std::uint8_t, 10> kCursorPlain = {
    scan::up,  scan::down,   scan::right, scan::left,    scan::home,
    scan::end, scan::insert, scan::del,   scan::page_up, scan::page_down};
// Ctrl+Up, Ctrl+Down, Ctrl+Insert and Ctrl+Delete exist only on an enhanced
// keyboard; Alt with a cursor key likewise.
constexpr std::array<std::uint8_t, 10> kCursorCtrl = {
    0, 0, scan::ctrl_right,   scan::ctrl_left,     scan::ctrl_home, scan::ctrl_end,
    0, 0, scan::ctrl_page_up, scan::ctrl_page_down};

}  // namespace

std::optional<Modifiers> modifiers_from_param(int m) {
  if (m < 1 || m > 8) return std::nullopt;
  const int bits = m - 1;
  return Modifiers{.shift = (bits & 1) != 0, .alt = (bits & 2) != 0, .ctrl = (bits & 4) != 0};
}

std::optional<std::uint8_t> pc_scan(TermPress press) {
  const int k = static_cast<int>(press.key);
  if (press.key >= TermKey::f1) {
    const int n = k - static_cast<int>(TermKey::f1);  // 0..11
    // F1-F10 have one block of ten codes per modifier; F11 and F12 came later
    // and have their own pairs.
    int base10 = scan::f1;
    int base11 = scan::f11;
    if (press.mods.alt) {
      base10 = scan::alt_f1;
      base11 = scan::alt_f11;
    } else if (press.mods.ctrl) {
      base10 = scan::ctrl_f1;
      base11 = scan::ctrl_f11;
    } else if (press.mods.shift) {
      base10 = scan::shift_f1;
      base11 = scan::shift_f11;
    }
    return static_cast<std::uint8_t>(n < 10 ? base10 + n : base11 + n - 10);
  }
  if (press.key == TermKey::back_tab) {
    if (press.mods.alt || press.mods.ctrl) return std::nullopt;
    return scan::shift_tab;
  }
  if (press.mods.alt) return std::nullopt;
  // Shift with a cursor key reports the plain key.
  const std::uint8_t scan = press.mods.ctrl ? kCursorCtrl[k] : kCursorPlain[k];
  if (scan == 0) return std::nullopt;
  return scan;
}

std::uint8_t typed_scan(std::uint8_t c) {
  return c < kTypedScans.size() ? kTypedScans[c] : 0;
}

std::optional<std::uint8_t> alt_scan(std::uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kTypedScans[c];
  // Alt with the top row has codes of its own: Alt+1 to Alt+9, Alt+0, then
  // minus and equals, in key order.
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(scan::alt_1 + (c - '1'));
  if (c == '0') return scan::alt_0;
  if (c == '-') return scan::alt_minus;
  if (c == '=') return scan::alt_equals;
  return std::nullopt;
}

}  // namespace ivra::platform::posix
