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

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};

// A row of the table: a sequence as a terminal sends it, and the key.
// `modified`: the key also comes in the xterm modifier forms (see
// key_of_sequence); a row without it stands for exactly its bytes.
struct SequenceRow {
  Introducer introducer;
  std::string_view body;
  KeyMeaning meaning;
  bool modified = true;
};

constexpr KeyMeaning key(TermKey k, Modifiers mods = {}) {
  return KeyMeaning{TermPress{k, mods}, 0};
}
constexpr KeyMeaning typed(char c) {
  return KeyMeaning{std::nullopt, c};
}

constexpr Introducer CSI = Introducer::csi;
constexpr Introducer SS3 = Introducer::ss3;
constexpr Introducer LINUX = Introducer::linux_csi;  // CSI [

using enum TermKey;

// Every key sequence, terminal by terminal. Where terminals agree the first
// row says it for all of them.
constexpr SequenceRow kKeys[] = {
    // Arrows: CSI A-D, SS3 A-D in cursor-key application mode, CSI 1;m A-D.
    {CSI, "A", key(up)},
    {CSI, "B", key(down)},
    {CSI, "C", key(right)},
    {CSI, "D", key(left)},
    {SS3, "A", key(up)},
    {SS3, "B", key(down)},
    {SS3, "C", key(right)},
    {SS3, "D", key(left)},
    // Home / End: CSI H / F, SS3 H / F in application mode; tmux, screen,
    // the Linux console and some others CSI 1~ / 4~; rxvt CSI 7~ / 8~.
    {CSI, "H", key(home)},
    {CSI, "F", key(end)},
    {SS3, "H", key(home)},
    {SS3, "F", key(end)},
    {CSI, "1~", key(home)},
    {CSI, "4~", key(end)},
    {CSI, "7~", key(home)},
    {CSI, "8~", key(end)},
    // Insert, Delete, PgUp, PgDn.
    {CSI, "2~", key(insert)},
    {CSI, "3~", key(del)},
    {CSI, "5~", key(page_up)},
    {CSI, "6~", key(page_down)},
    // st (Debian's stterm) with keypad-application mode off: Insert, Delete,
    // and the forms with Shift and Ctrl it sends in place of CSI n;m~.
    {CSI, "4h", key(insert), false},
    {CSI, "4l", key(insert, kShift), false},
    {CSI, "L", key(insert, kCtrl), false},
    {CSI, "P", key(del), false},
    {CSI, "2K", key(del, kShift), false},
    {CSI, "M", key(del, kCtrl), false},
    {CSI, "J", key(end, kCtrl), false},
    {CSI, "K", key(end, kShift), false},
    {CSI, "2J", key(home, kShift), false},
    // F1-F4: SS3 P-S; modified CSI 1;m P-S (konsole SS3 m P, old VTE
    // SS3 1;m P, kitty's F3 CSI 13;m~); rxvt CSI 11~-14~.
    {SS3, "P", key(f1)},
    {SS3, "Q", key(f2)},
    {SS3, "R", key(f3)},
    {SS3, "S", key(f4)},
    {CSI, "11~", key(f1)},
    {CSI, "12~", key(f2)},
    {CSI, "13~", key(f3)},
    {CSI, "14~", key(f4)},
    // The Linux console's F1-F5: CSI [ A-E.
    {LINUX, "A", key(f1), false},
    {LINUX, "B", key(f2), false},
    {LINUX, "C", key(f3), false},
    {LINUX, "D", key(f4), false},
    {LINUX, "E", key(f5), false},
    // F5-F12: CSI 15~ 17~ 18~ 19~ 20~ 21~ 23~ 24~.
    {CSI, "15~", key(f5)},
    {CSI, "17~", key(f6)},
    {CSI, "18~", key(f7)},
    {CSI, "19~", key(f8)},
    {CSI, "20~", key(f9)},
    {CSI, "21~", key(f10)},
    {CSI, "23~", key(f11)},
    {CSI, "24~", key(f12)},
    // rxvt and the Linux console: Shift+F1 and Shift+F2 are F11 and F12
    // (read as those), Shift+F3-F10 the vt220's F13-F20.
    {CSI, "25~", key(f3, kShift)},
    {CSI, "26~", key(f4, kShift)},
    {CSI, "28~", key(f5, kShift)},
    {CSI, "29~", key(f6, kShift)},
    {CSI, "31~", key(f7, kShift)},
    {CSI, "32~", key(f8, kShift)},
    {CSI, "33~", key(f9, kShift)},
    {CSI, "34~", key(f10, kShift)},
    // rxvt: Shift with the arrows CSI a-d, Ctrl with them SS3 a-d.
    {CSI, "a", key(up, kShift), false},
    {CSI, "b", key(down, kShift), false},
    {CSI, "c", key(right, kShift), false},
    {CSI, "d", key(left, kShift), false},
    {SS3, "a", key(up, kCtrl), false},
    {SS3, "b", key(down, kCtrl), false},
    {SS3, "c", key(right, kCtrl), false},
    {SS3, "d", key(left, kCtrl), false},
    // Shift+Tab: CSI Z.
    {CSI, "Z", key(back_tab), false},
    // The numeric keypad in application mode, in case a child program left
    // the terminal so: SS3 p-y the digits, M Enter, and the signs.
    {SS3, "p", typed('0'), false},
    {SS3, "q", typed('1'), false},
    {SS3, "r", typed('2'), false},
    {SS3, "s", typed('3'), false},
    {SS3, "t", typed('4'), false},
    {SS3, "u", typed('5'), false},
    {SS3, "v", typed('6'), false},
    {SS3, "w", typed('7'), false},
    {SS3, "x", typed('8'), false},
    {SS3, "y", typed('9'), false},
    {SS3, "M", typed('\r'), false},
    {SS3, "X", typed('='), false},
    {SS3, "j", typed('*'), false},
    {SS3, "k", typed('+'), false},
    {SS3, "l", typed(','), false},
    {SS3, "m", typed('-'), false},
    {SS3, "n", typed('.'), false},
    {SS3, "o", typed('/'), false},
};

// The modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4). Empty outside
// `low`..8 (Meta and Super have no PC counterpart).
std::optional<Modifiers> modifiers_of(std::string_view m, int low) {
  if (m.size() != 1 || m[0] < '0' + low || m[0] > '8') return std::nullopt;
  const int bits = m[0] - '1';
  return Modifiers{.shift = (bits & 1) != 0, .alt = (bits & 2) != 0, .ctrl = (bits & 4) != 0};
}

Modifiers operator|(Modifiers a, Modifiers b) {
  return Modifiers{.shift = a.shift || b.shift, .alt = a.alt || b.alt, .ctrl = a.ctrl || b.ctrl};
}

KeyMeaning with(KeyMeaning meaning, Modifiers mods) {
  if (meaning.press) meaning.press->mods = meaning.press->mods | mods;
  return meaning;
}

// `body` as a modifier form of `row`.
std::optional<KeyMeaning> modified_form(const SequenceRow& row, Introducer introducer,
                                        std::string_view body) {
  const char final = body.back();
  const std::string_view params = body.substr(0, body.size() - 1);
  if (row.body.size() == 1) {
    // A letter key. m = 1 is never sent: CSI 1;1R is only a stray report.
    if (final != row.body[0]) return std::nullopt;
    const bool ss3 = introducer == Introducer::ss3;
    if (!ss3 && introducer != Introducer::csi) return std::nullopt;
    if (ss3 && row.introducer != Introducer::ss3) return std::nullopt;
    if (params == "1") return row.meaning;
    std::string_view m;
    if (params.starts_with("1;")) {
      m = params.substr(2);
    } else if (ss3) {
      m = params;
    }
    if (auto mods = modifiers_of(m, 2)) return with(row.meaning, *mods);
    return std::nullopt;
  }
  // A numbered key, CSI n~.
  if (introducer != Introducer::csi) return std::nullopt;
  const std::string_view n = row.body.substr(0, row.body.size() - 1);
  if (params == n) {
    if (final == '$') return with(row.meaning, kShift);
    if (final == '^') return with(row.meaning, kCtrl);
    if (final == '@') return with(row.meaning, kCtrlShift);
    return std::nullopt;
  }
  if (final != '~' || !params.starts_with(n) || params.size() != n.size() + 2 ||
      params[n.size()] != ';')
    return std::nullopt;
  if (auto mods = modifiers_of(params.substr(n.size() + 1), 1)) return with(row.meaning, *mods);
  return std::nullopt;
}

}  // namespace

std::optional<KeyMeaning> key_of_sequence(Introducer introducer, std::string_view body) {
  if (body.empty()) return std::nullopt;
  for (const SequenceRow& row : kKeys)
    if (row.introducer == introducer && row.body == body) return row.meaning;
  for (const SequenceRow& row : kKeys) {
    if (!row.modified) continue;
    if (auto meaning = modified_form(row, introducer, body)) return meaning;
  }
  return std::nullopt;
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

}  // namespace ivra::platform::posix

namespace ivra::platform::posix {

namespace {

using EK = EncodedKey::Kind;

constexpr EncodedKey typed_key(char32_t c) {
  return EncodedKey{EK::typed, c, {}};
}
constexpr EncodedKey extended_key(std::uint8_t scan) {
  return EncodedKey{EK::extended, scan, {}};
}
constexpr EncodedKey pressed(TermKey k) {
  return EncodedKey{EK::press, 0, TermPress{k, {}}};
}
constexpr EncodedKey no_key() {
  return EncodedKey{};
}

// A field of the form's parameters: its first number (sub-parameters after
// ':' aside); `fallback` when empty, -1 when it is no number.
long first_number(std::string_view field, long fallback) {
  field = field.substr(0, field.find(':'));
  if (field.empty()) return fallback;
  long n = 0;
  for (char c : field) {
    if (c < '0' || c > '9' || n > 0x10FFFF) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The keyboard protocol's own codes for the numeric keypad.
std::optional<EncodedKey> keypad_key(long code) {
  constexpr long kKeypadZero = 57399;
  constexpr std::string_view kKeypadText = "0123456789./*-+\r=,";
  if (code >= kKeypadZero && code < kKeypadZero + static_cast<long>(kKeypadText.size()))
    return typed_key(static_cast<unsigned char>(kKeypadText[code - kKeypadZero]));
  constexpr TermKey kKeypadMoves[] = {
      TermKey::left,      TermKey::right, TermKey::up,  TermKey::down,   TermKey::page_up,
      TermKey::page_down, TermKey::home,  TermKey::end, TermKey::insert, TermKey::del};
  const long first_move = kKeypadZero + static_cast<long>(kKeypadText.size());
  if (code >= first_move && code < first_move + static_cast<long>(std::size(kKeypadMoves)))
    return pressed(kKeypadMoves[code - first_move]);
  return std::nullopt;
}

// Key `code` (a Unicode code point, or one of the protocol's own) held with
// the modifier parameter `mods` (1 + Shift 1, Alt 2, Ctrl 4, more for keys
// the PC has none of), as the PC keyboard reports it.
EncodedKey encoded(long code, long mods) {
  if (mods < 1) return no_key();
  const long bits = (mods - 1) & ~(64L | 128L);  // Caps Lock and Num Lock say nothing here
  if ((bits & ~7L) != 0) return no_key();        // Super, Hyper, Meta
  const bool shift = (bits & 1) != 0;
  const bool alt = (bits & 2) != 0;
  const bool ctrl = (bits & 4) != 0;
  if (auto key = keypad_key(code)) return alt || ctrl ? no_key() : *key;
  // The protocol's other keys of its own (modifiers alone, media keys)
  // are private-use code points: no character.
  if (code >= 0xE000 && code <= 0xF8FF) return no_key();
  if (code >= 0x80)
    return alt || ctrl ? no_key() : EncodedKey{EK::unicode, static_cast<char32_t>(code), {}};
  if (code < 0) return no_key();
  const auto c = static_cast<char>(code);
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const char lower = letter ? static_cast<char>(c | 0x20) : c;
  if (alt) {
    // Alt with a key the PC gives a code of its own: a letter, a digit,
    // minus or equals; with Ctrl, or with anything else, no keystroke.
    if (ctrl) return no_key();
    if (letter) return extended_key(typed_scan(static_cast<std::uint8_t>(lower)));
    if (c >= '1' && c <= '9')
      return extended_key(static_cast<std::uint8_t>(scan::alt_1 + (c - '1')));
    if (c == '0') return extended_key(scan::alt_0);
    if (c == '-') return extended_key(scan::alt_minus);
    if (c == '=') return extended_key(scan::alt_equals);
    return no_key();
  }
  switch (c) {
    case 0x1B:
      return shift || ctrl ? no_key() : typed_key(0x1B);
    case '\r':
      return typed_key(ctrl ? '\n' : '\r');  // Ctrl+Enter is Ctrl+J
    case '\t':
      if (ctrl) return no_key();
      return shift ? extended_key(scan::shift_tab) : typed_key('\t');
    case 0x7F:
    case 0x08:
      return typed_key(ctrl ? 0x7F : 0x08);
    default:
      break;
  }
  if (ctrl) {
    // The control code of the key, where the PC has one.
    if (letter) return typed_key(static_cast<char32_t>(lower & 0x1F));
    if (c == '2' || c == ' ' || c == '@') return typed_key(0);
    if (c == '6' || c == '^') return typed_key(0x1E);
    if (c == '-' || c == '_') return typed_key(0x1F);
    if (c == '[' || c == '\\' || c == ']') return typed_key(static_cast<char32_t>(c & 0x1F));
    return no_key();
  }
  if (c < 0x20 || c == 0x7F) return no_key();
  return typed_key(static_cast<char32_t>(shift && letter ? (lower & ~0x20) : c));
}

}  // namespace

std::optional<EncodedKey> key_of_encoded_form(std::string_view body) {
  if (body.size() < 2) return std::nullopt;
  const char final = body.back();
  if (final != 'u' && final != '~') return std::nullopt;
  std::string_view fields[4];
  std::size_t count = 0;
  for (std::string_view rest = body.substr(0, body.size() - 1);;) {
    if (count == std::size(fields)) return std::nullopt;
    const std::size_t semicolon = rest.find(';');
    fields[count++] = rest.substr(0, semicolon);
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  if (final == '~') {
    // modifyOtherKeys: CSI 27 ; mods ; code ~
    if (count != 3 || fields[0] != "27") return std::nullopt;
    const long mods = first_number(fields[1], -1);
    const long code = first_number(fields[2], -1);
    if (mods < 0 || code < 0) return no_key();
    return encoded(code, mods);
  }
  // The keyboard protocol: CSI code[:alternates] [; mods[:event] [; text]] u
  const long code = first_number(fields[0], -1);
  const long mods = count > 1 ? first_number(fields[1], 1) : 1;
  if (code < 0 || mods < 0) return no_key();
  if (count > 1) {
    const std::size_t colon = fields[1].find(':');
    // A release (event 3) is no keystroke; a press (1) or a repeat (2) is.
    if (colon != std::string_view::npos && first_number(fields[1].substr(colon + 1), 1) == 3)
      return no_key();
  }
  return encoded(code, mods);
}

}  // namespace ivra::platform::posix
