#include "platform/posix/input_keys.hpp"

#include <array>
#include <string_view>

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
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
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
  t[' '] = 0x39;
  t[0x08] = 0x0E;  // Backspace
  t[0x09] = 0x0F;  // Tab
  t[0x0A] = 0x1C;  // Ctrl+Enter
  t[0x0D] = 0x1C;  // Enter
  t[0x1B] = 0x01;  // Esc
  t[0x1C] = 0x2B;  // Ctrl+Backslash
  t[0x1D] = 0x1B;  // Ctrl+]
  t[0x1E] = 0x07;  // Ctrl+^ (Ctrl+6)
  t[0x1F] = 0x0C;  // Ctrl+_ (Ctrl+minus)
  t[0x7F] = 0x0E;  // Ctrl+Backspace
  return t;
}

constexpr ScanTable kTypedScans = make_typed_scans();

// Cursor keys, by TermKey up..page_down; 0 where the PC has no such key.
constexpr std::array<std::uint8_t, 10> kCursorPlain = {0x48, 0x50, 0x4D, 0x4B, 0x47,
                                                       0x4F, 0x52, 0x53, 0x49, 0x51};
// Ctrl+Up, Ctrl+Down, Ctrl+Insert and Ctrl+Delete exist only on an enhanced
// keyboard; Alt with a cursor key likewise.
constexpr std::array<std::uint8_t, 10> kCursorCtrl = {0,    0, 0x74, 0x73, 0x77,
                                                      0x75, 0, 0,    0x84, 0x76};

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
    int base10 = 0x3B;
    int base11 = 0x85;
    if (press.mods.alt) {
      base10 = 0x68;
      base11 = 0x8B;
    } else if (press.mods.ctrl) {
      base10 = 0x5E;
      base11 = 0x89;
    } else if (press.mods.shift) {
      base10 = 0x54;
      base11 = 0x87;
    }
    return static_cast<std::uint8_t>(n < 10 ? base10 + n : base11 + n - 10);
  }
  if (press.key == TermKey::back_tab) {
    if (press.mods.alt || press.mods.ctrl) return std::nullopt;
    return std::uint8_t{0x0F};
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
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x78 + (c - '1'));
  if (c == '0') return std::uint8_t{0x81};
  if (c == '-') return std::uint8_t{0x82};
  if (c == '=') return std::uint8_t{0x83};
  return std::nullopt;
}

}  // namespace ivra::platform::posix
