#include "platform/posix/input_decoder.hpp"

#include <algorithm>

#include "platform/posix/cp437.hpp"
#include "platform/posix/input_keys.hpp"
#include "platform/scan_codes.hpp"

namespace ivra::platform::posix {

// How the bytes are cut into units. Every byte is added to the pending unit
// and the unit is looked at again: it is either still the strict prefix of
// something (wait, with a deadline), complete (act on it), or broken by its
// last byte (settle what came before as if its time had run out, then start
// afresh with that byte). Units are short, so looking again from the start
// costs nothing worth a cleverer machine.
//
// Choices where the bytes alone do not tell:
// - ESC [ with nothing more by the deadline is Alt+[, which a PC keyboard
//   only reports on an enhanced keyboard: nothing. ESC O is Alt+O, a key the
//   console knows. Typed quickly enough, either swallows the next key.
// - ESC ESC is the start of rxvt's Alt with a key sequence. With nothing
//   more it is Esc twice (Alt+Esc means nothing on a PC, a doubled Esc press
//   does); with anything but [ or O after it, the first ESC is Esc and the
//   second starts afresh.
// - ESC TAB is Shift+Tab, which is what the Linux console sends for it.
// - Bytes that come after the deadline but before expire() still join the
//   unit: a reader that was busy must not split a key the terminal sent whole.

namespace {

constexpr char kEsc = '\x1b';
constexpr Keystroke kEscKey{0x1B, scan::esc};
constexpr Keystroke kEnterKey{0x0D, scan::enter};
constexpr Keystroke kTabKey{0x09, scan::tab};
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longer than any key or reply a terminal sends; beyond it a sequence is
// dropped as it streams past, without being kept.
constexpr std::size_t kMaxSequence = 128;
// A parameter at least this large means nothing here.
constexpr int kParamCap = 100000;

std::uint8_t byte_at(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

bool is_dcs(std::string_view unit) {
  return unit.size() >= 2 && unit[0] == kEsc && unit[1] == 'P';
}

bool is_parameter(std::uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(std::uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool is_final(std::uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}

enum class Shape { partial, complete, broken };

// The bytes after ESC [.
Shape csi_shape(std::string_view body) {
  if (body.empty()) return Shape::partial;
  if (body[0] == '[') {
    // The Linux console's F1-F5: a second '[' and one letter.
    if (body.size() == 1) return Shape::partial;
    return is_final(byte_at(body, 1)) ? Shape::complete : Shape::broken;
  }
  bool digits_only = true;
  bool intermediates = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::uint8_t c = byte_at(body, i);
    if (!intermediates && is_parameter(c)) {
      digits_only = digits_only && c <= '9';
      continue;
    }
    // rxvt ends its Shift forms with '$', a byte of the intermediate range
    // (CSI 23$): after a lone number it is the end, not an intermediate.
    if (c == '$' && !intermediates && digits_only && i > 0) return Shape::complete;
    if (is_intermediate(c)) {
      intermediates = true;
      continue;
    }
    return is_final(c) ? Shape::complete : Shape::broken;
  }
  return Shape::partial;
}

// The bytes after ESC O: an optional modifier (SS3 2P, SS3 1;2P), one final.
Shape ss3_shape(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::uint8_t c = byte_at(body, i);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    return is_final(c) ? Shape::complete : Shape::broken;
  }
  return Shape::partial;
}

// The bytes after ESC P, a device control string: anything up to the
// string terminator ESC \. CAN, SUB or an ESC that starts anything else
// cut it short.
Shape dcs_shape(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\x18' || c == '\x1a') return Shape::broken;
    if (c != kEsc) continue;
    if (i + 1 == body.size()) return Shape::partial;
    return body[i + 1] == '\\' && i + 2 == body.size() ? Shape::complete : Shape::broken;
  }
  return Shape::partial;
}

// A unit that starts with ESC. `replies_due`: a query is outstanding, so
// ESC P starts the terminal's reply rather than being Esc and P.
Shape escape_shape(std::string_view unit, bool replies_due) {
  if (unit.size() == 1) return Shape::partial;
  switch (unit[1]) {
    case 'P':
      return replies_due ? dcs_shape(unit.substr(2)) : Shape::complete;
    case '[':
      return csi_shape(unit.substr(2));
    case 'O':
      return ss3_shape(unit.substr(2));
    case kEsc:
      // rxvt's Alt: ESC in front of the key's own sequence.
      if (unit.size() == 2) return Shape::partial;
      if (unit[2] == '[' || unit[2] == 'O') return escape_shape(unit.substr(1), false);
      return Shape::broken;
    default:
      return Shape::complete;
  }
}

// A unit that starts with a byte of 80h or above. An invalid lead byte is a
// complete unit of its own (and dropped); a continuation that does not fit
// breaks the character. Overlong forms, surrogates and values past 10FFFFh
// are excluded by the range of the second byte.
Shape utf8_shape(std::string_view unit) {
  const std::uint8_t lead = byte_at(unit, 0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return Shape::complete;
  }
  for (std::size_t i = 1; i < unit.size(); ++i) {
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    const std::uint8_t c = byte_at(unit, i);
    if (c < low || c > high) return Shape::broken;
  }
  return unit.size() == length ? Shape::complete : Shape::partial;
}

char32_t utf8_value(std::string_view unit) {
  const std::uint8_t lead = byte_at(unit, 0);
  char32_t value = unit.size() == 2   ? (lead & 0x1Fu)
                   : unit.size() == 3 ? (lead & 0x0Fu)
                                      : (lead & 0x07u);
  for (std::size_t i = 1; i < unit.size(); ++i) value = (value << 6) | (byte_at(unit, i) & 0x3Fu);
  return value;
}

// The parameters of a complete CSI or SS3 sequence, its final byte cut off.
struct Params {
  char marker = 0;    // a private marker ('?', '>', ...) in front
  bool plain = true;  // digits and ';' only, nothing in the intermediate range
  int count = 0;
  int value[2] = {0, 0};  // the first two; an empty one is 0
};

Params parse_params(std::string_view s) {
  Params p;
  if (!s.empty() && byte_at(s, 0) >= 0x3C && byte_at(s, 0) <= 0x3F) {
    p.marker = s[0];
    s.remove_prefix(1);
  }
  if (s.empty()) return p;
  p.count = 1;
  for (char ch : s) {
    if (ch == ';') {
      ++p.count;
    } else if (ch >= '0' && ch <= '9') {
      if (p.count <= 2) {
        int& v = p.value[p.count - 1];
        v = std::min(v * 10 + (ch - '0'), kParamCap);
      }
    } else {
      p.plain = false;
    }
  }
  return p;
}

// CSI ? ... c: the reply to the device-attributes query.
bool is_attributes_reply(const Params& p, char final) {
  return p.marker == '?' && final == 'c' && p.plain;
}

// CSI row ; col R: a cursor-position report, which only a query makes one
// (Shift+F3 with modifiers looks the same).
bool is_cursor_report(const Params& p, char final) {
  return p.marker == 0 && p.plain && final == 'R' && p.count == 2;
}

// Keys named by a final letter: cursor keys and F1-F4.
std::optional<TermKey> letter_key(char final) {
  switch (final) {
    case 'A':
      return TermKey::up;
    case 'B':
      return TermKey::down;
    case 'C':
      return TermKey::right;
    case 'D':
      return TermKey::left;
    case 'H':
      return TermKey::home;
    case 'F':
      return TermKey::end;
    case 'P':
      return TermKey::f1;
    case 'Q':
      return TermKey::f2;
    case 'R':
      return TermKey::f3;
    case 'S':
      return TermKey::f4;
    default:
      return std::nullopt;
  }
}

// rxvt's lower-case arrows: Shift with CSI, Ctrl with SS3.
std::optional<TermKey> lower_arrow(char final) {
  switch (final) {
    case 'a':
      return TermKey::up;
    case 'b':
      return TermKey::down;
    case 'c':
      return TermKey::right;
    case 'd':
      return TermKey::left;
    default:
      return std::nullopt;
  }
}

// The number of a CSI n~ key. 25-34 are the vt220's F13-F20, which rxvt and
// the Linux console send for Shift+F3 to Shift+F10 (their Shift+F1 and
// Shift+F2 are F11 and F12, and read as those).
std::optional<TermPress> numbered_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return TermPress{TermKey::home, {}};
    case 2:
      return TermPress{TermKey::insert, {}};
    case 3:
      return TermPress{TermKey::del, {}};
    case 4:
    case 8:
      return TermPress{TermKey::end, {}};
    case 5:
      return TermPress{TermKey::page_up, {}};
    case 6:
      return TermPress{TermKey::page_down, {}};
    case 23:
      return TermPress{TermKey::f11, {}};
    case 24:
      return TermPress{TermKey::f12, {}};
    case 25:
    case 26:
      return TermPress{function_key(n - 22), {.shift = true}};
    case 28:
    case 29:
      return TermPress{function_key(n - 23), {.shift = true}};
    case 31:
    case 32:
    case 33:
    case 34:
      return TermPress{function_key(n - 24), {.shift = true}};
    default:
      break;
  }
  if (n >= 11 && n <= 15) return TermPress{function_key(n - 10), {}};
  if (n >= 17 && n <= 21) return TermPress{function_key(n - 11), {}};
  return std::nullopt;
}

void add(Modifiers& to, Modifiers more) {
  to.shift = to.shift || more.shift;
  to.alt = to.alt || more.alt;
  to.ctrl = to.ctrl || more.ctrl;
}

// A key sent with a final letter: bare, "1", or "1;m" with a modifier.
std::optional<TermPress> with_letter_params(TermKey key, const Params& p) {
  if (p.count == 0 || (p.count == 1 && p.value[0] == 1)) return TermPress{key, {}};
  // m = 1 is never sent for a key: CSI 1;1R is only a stray cursor report.
  if (p.count == 2 && p.value[0] == 1 && p.value[1] >= 2) {
    if (auto mods = modifiers_from_param(p.value[1])) return TermPress{key, *mods};
  }
  return std::nullopt;
}

// The key of a complete CSI sequence (the bytes after ESC [).
std::optional<TermPress> csi_press(std::string_view body) {
  if (body[0] == '[') {
    // The Linux console's F1-F5.
    const char final = body[1];
    if (final >= 'A' && final <= 'E') return TermPress{function_key(final - 'A' + 1), {}};
    return std::nullopt;
  }
  const char final = body.back();
  const Params p = parse_params(body.substr(0, body.size() - 1));
  if (p.marker != 0 || !p.plain) return std::nullopt;
  if (auto key = letter_key(final)) return with_letter_params(*key, p);
  if (final == 'Z' && p.count == 0) return TermPress{TermKey::back_tab, {}};
  if (auto key = lower_arrow(final); key && p.count == 0) return TermPress{*key, {.shift = true}};
  if (final != '~' && final != '$' && final != '^' && final != '@') return std::nullopt;
  if (p.count == 0 || p.count > 2 || (p.count == 2 && final != '~')) return std::nullopt;
  auto press = numbered_key(p.value[0]);
  if (!press) return std::nullopt;
  if (p.count == 2) {
    const auto mods = modifiers_from_param(p.value[1]);
    if (!mods) return std::nullopt;
    add(press->mods, *mods);
  }
  // rxvt's endings: $ Shift, ^ Ctrl, @ Ctrl+Shift.
  if (final == '$' || final == '@') press->mods.shift = true;
  if (final == '^' || final == '@') press->mods.ctrl = true;
  return press;
}

// The key of a complete SS3 sequence (the bytes after ESC O).
std::optional<TermPress> ss3_press(std::string_view body) {
  const char final = body.back();
  const Params p = parse_params(body.substr(0, body.size() - 1));
  if (auto key = letter_key(final)) {
    // konsole puts the modifier alone in front: SS3 2P.
    if (p.count == 1 && p.value[0] >= 2) {
      if (auto mods = modifiers_from_param(p.value[0])) return TermPress{*key, *mods};
      return std::nullopt;
    }
    return with_letter_params(*key, p);
  }
  if (auto key = lower_arrow(final); key && p.count == 0) return TermPress{*key, {.ctrl = true}};
  return std::nullopt;
}

// The numeric keypad in application mode, in case a child program left the
// terminal so: its keys type what they show.
std::optional<char> keypad_char(std::string_view body) {
  if (body.size() != 1) return std::nullopt;
  const char final = body[0];
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'M':
      return '\r';
    case 'X':
      return '=';
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return std::nullopt;
  }
}

Shape unit_shape(std::string_view unit, bool in_paste, bool replies_due) {
  const std::uint8_t first = byte_at(unit, 0);
  if (first >= 0x80) return utf8_shape(unit);
  if (first != 0x1B) return Shape::complete;
  if (!in_paste) return escape_shape(unit, replies_due);
  // Inside a paste the only sequence is the one that ends it.
  if (!kPasteEnd.starts_with(unit)) return Shape::broken;
  return unit.size() == kPasteEnd.size() ? Shape::complete : Shape::partial;
}

}  // namespace

InputDecoder::InputDecoder(std::uint8_t erase_byte, Millis escape_time)
    // Only 08h and 7Fh are Backspace bytes; a VERASE of anything else (or
    // none) leaves the usual 7Fh.
    : erase_byte_(erase_byte == 0x08 ? std::uint8_t{0x08} : std::uint8_t{0x7F}),
      escape_time_(escape_time) {}

void InputDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  for (char byte : bytes) take_byte(byte);
  if (pending_.empty() && skipping_ == Skip::none) {
    deadline_.reset();
  } else {
    deadline_ = now + escape_time_;
  }
}

std::optional<Millis> InputDecoder::deadline() const {
  return deadline_;
}

void InputDecoder::expire(Millis now) {
  if (!deadline_ || now < *deadline_) return;
  deadline_.reset();
  skipping_ = Skip::none;
  skipped_esc_ = false;
  if (!pending_.empty()) settle_unit(pending_);
  pending_.clear();
}

void InputDecoder::expect_cursor_report() {
  // The report comes ahead of the reply to the sentinel sent next.
  report_sentinel_ = sentinels_sent_ + 1;
  expect_report_ = true;
  // A reply that came for an earlier query is no answer to this one.
  cursor_report_.reset();
}

void InputDecoder::expect_sentinel() {
  ++sentinels_sent_;
}

int InputDecoder::outstanding() const {
  return sentinels_sent_ - sentinels_answered_;
}

std::optional<std::string> InputDecoder::take_string_reply() {
  if (string_replies_.empty()) return std::nullopt;
  std::string reply = std::move(string_replies_.front());
  string_replies_.pop_front();
  return reply;
}

std::optional<Keystroke> InputDecoder::take_key() {
  if (keys_.empty()) return std::nullopt;
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Position> InputDecoder::take_cursor_report() {
  auto report = cursor_report_;
  cursor_report_.reset();
  return report;
}

bool InputDecoder::take_attributes_reply() {
  const bool reply = attributes_reply_;
  attributes_reply_ = false;
  return reply;
}

void InputDecoder::take_byte(char byte) {
  if (skipping_ == Skip::string) {
    // An overlong device control string: everything up to its terminator.
    const bool after_esc = skipped_esc_;
    skipped_esc_ = byte == kEsc;
    if (byte == '\x18' || byte == '\x1a' || (after_esc && byte == '\\')) skipping_ = Skip::none;
    return;
  }
  if (skipping_ == Skip::sequence) {
    const auto c = static_cast<std::uint8_t>(byte);
    if (is_parameter(c) || is_intermediate(c)) return;
    skipping_ = Skip::none;
    if (is_final(c)) return;
  }
  pending_ += byte;
  for (;;) {
    switch (unit_shape(pending_, in_paste_, outstanding() > 0)) {
      case Shape::partial:
        if (pending_.size() > kMaxSequence) {
          skipping_ = is_dcs(pending_) ? Skip::string : Skip::sequence;
          skipped_esc_ = pending_.back() == kEsc;
          pending_.clear();
        }
        return;
      case Shape::complete:
        complete_unit(pending_);
        pending_.clear();
        return;
      case Shape::broken: {
        const char last = pending_.back();
        pending_.pop_back();
        if (!in_paste_ && pending_.size() == 2 && pending_[0] == kEsc && pending_[1] == kEsc) {
          // Esc, then ESC with the byte that broke the pair: ESC ESC a is Esc, Alt+A.
          keys_.push_back(kEscKey);
          pending_.pop_back();
        } else {
          settle_unit(pending_);
          pending_.clear();
        }
        pending_ += last;
        break;
      }
    }
  }
}

void InputDecoder::complete_unit(std::string_view unit) {
  const std::uint8_t first = byte_at(unit, 0);
  if (first >= 0x80) {
    if (in_paste_) paste_after_cr_ = false;
    typed_unicode(unit);
    return;
  }
  if (in_paste_) {
    if (unit == kPasteEnd) {
      in_paste_ = false;
    } else {
      pasted_byte(first);
    }
    return;
  }
  if (first != 0x1B) {
    typed_byte(first);
    return;
  }
  switch (unit[1]) {
    case 'P':
      if (unit.size() > 2) {
        // A device control string, the reply to a query: kept without its
        // introducer and terminator.
        string_replies_.emplace_back(unit.substr(2, unit.size() - 4));
        return;
      }
      alt_char(byte_at(unit, 1));
      return;
    case '[':
      csi_unit(unit.substr(2));
      return;
    case 'O':
      ss3_unit(unit.substr(2));
      return;
    case kEsc: {
      // rxvt's Alt with a key. A terminal reply right behind a lone Esc
      // looks the same: the Esc stays a key and the reply stays a reply.
      const std::string_view body = unit.substr(3);
      if (unit[2] == '[' && is_reply(body)) {
        keys_.push_back(kEscKey);
        csi_unit(body);
        return;
      }
      auto press = unit[2] == '[' ? csi_press(body) : ss3_press(body);
      if (!press) return;
      press->mods.alt = true;
      if (auto scan = pc_scan(*press)) push_extended(*scan);
      return;
    }
    default:
      alt_char(byte_at(unit, 1));
      return;
  }
}

// What an unfinished unit was, once nothing more can complete it.
void InputDecoder::settle_unit(std::string_view unit) {
  if (unit[0] != kEsc) return;  // a cut-off UTF-8 character
  if (in_paste_) {
    // A pasted ESC is a control byte like any other and is dropped; what
    // followed it is text.
    for (std::size_t i = 1; i < unit.size(); ++i) pasted_byte(byte_at(unit, i));
    return;
  }
  if (unit.size() == 1) {
    keys_.push_back(kEscKey);
  } else if (unit.size() == 2 && unit[1] == kEsc) {
    keys_.push_back(kEscKey);
    keys_.push_back(kEscKey);
  } else if (unit.size() == 2) {
    alt_char(byte_at(unit, 1));  // ESC [ or ESC O
  }
  // Anything longer is a sequence cut short: dropped.
}

bool InputDecoder::is_reply(std::string_view body) const {
  if (body.empty() || body[0] == '[') return false;
  const char final = body.back();
  const Params p = parse_params(body.substr(0, body.size() - 1));
  return is_attributes_reply(p, final) || (expect_report_ && is_cursor_report(p, final));
}

void InputDecoder::csi_unit(std::string_view body) {
  if (body[0] != '[') {
    const char final = body.back();
    const Params p = parse_params(body.substr(0, body.size() - 1));
    if (is_attributes_reply(p, final)) {
      // The device-attributes reply is the sentinel sent behind every
      // query: the replies to what was asked before it have all come, and
      // a report still to come after its own sentinel is stray.
      attributes_reply_ = true;
      if (sentinels_answered_ < sentinels_sent_) ++sentinels_answered_;
      if (sentinels_answered_ >= report_sentinel_ || outstanding() == 0) expect_report_ = false;
      return;
    }
    if (expect_report_ && is_cursor_report(p, final)) {
      const int row = p.value[0];
      const int col = p.value[1];
      if (row >= 1 && col >= 1 && row < kParamCap && col < kParamCap) {
        cursor_report_ = Position{row, col};
        expect_report_ = false;
      }
      return;
    }
    if (p.marker == 0 && p.plain && final == '~' && p.count == 1 && p.value[0] == 200) {
      in_paste_ = true;
      paste_after_cr_ = false;
      return;
    }
  }
  if (auto press = csi_press(body)) {
    if (auto scan = pc_scan(*press)) push_extended(*scan);
  }
}

void InputDecoder::ss3_unit(std::string_view body) {
  if (auto c = keypad_char(body)) {
    typed_byte(static_cast<std::uint8_t>(*c));
    return;
  }
  if (auto press = ss3_press(body)) {
    if (auto scan = pc_scan(*press)) push_extended(*scan);
  }
}

void InputDecoder::alt_char(std::uint8_t c) {
  if (c == '\t') {
    push_extended(scan::shift_tab);  // the Linux console's Shift+Tab
    return;
  }
  // Alt with anything else (Backspace, Enter, punctuation) exists only on an
  // enhanced keyboard.
  if (auto scan = alt_scan(c)) push_extended(*scan);
}

void InputDecoder::typed_byte(std::uint8_t b) {
  if (b == 0) {
    push_extended(scan::ctrl_2);
  } else if (b == erase_byte_ || b == 0x08 || b == 0x7F) {
    keys_.push_back({0x08, scan::backspace});
  } else {
    keys_.push_back({b, typed_scan(b)});
  }
}

// Pasted text is typed text and never keys. Every line break (CR, LF or
// CR LF) is one Enter, so a pasted line is entered as if typed; tabs stay
// tabs; every other control byte, ESC and the Backspace codes included, is
// dropped, so that pasted text can neither break, erase nor edit.
void InputDecoder::pasted_byte(std::uint8_t b) {
  const bool after_cr = paste_after_cr_;
  paste_after_cr_ = b == '\r';
  if (b == '\r') {
    keys_.push_back(kEnterKey);
  } else if (b == '\n') {
    if (!after_cr) keys_.push_back(kEnterKey);
  } else if (b == '\t') {
    keys_.push_back(kTabKey);
  } else if (b >= 0x20 && b < 0x7F) {
    keys_.push_back({b, typed_scan(b)});
  }
}

// A character typed (or pasted) as Unicode becomes its code page 437 byte.
// The pictures of the control codes (U+263A for 01h, U+2665 for 03h, ...)
// are dropped: typed as text they must not act as Ctrl+C or Enter.
void InputDecoder::typed_unicode(std::string_view utf8) {
  if (utf8.size() < 2) return;  // an invalid lead byte alone
  const auto byte = cp437_from_unicode(utf8_value(utf8));
  if (!byte) {
    ++refused_;
  } else if (*byte >= 0x20) {
    keys_.push_back({*byte, 0});
  }
}

}  // namespace ivra::platform::posix
