#include "platform/posix/terminal_as_found.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/posix/sequences.hpp"
#include "platform/posix/sgr.hpp"
#include "platform/vga_palette.hpp"

namespace ivra::platform::posix {

namespace {

// Entries in one OSC 4: some parsers take at most 16 parameters, and drop
// a longer sequence whole.
constexpr int kEntriesASequence = 7;

constexpr int kModeNumbers[] = {seq::kModeCursorShown, seq::kModeAutowrap, seq::kModeAltEscape,
                                seq::kModeBracketedPaste};

bool digits(std::string_view s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

bool hex(std::string_view s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// A colour as terminals answer it, rgb:r/g/b with one to four hex digits
// each; anything else is not taken (it would be sent back at the end).
bool is_rgb_answer(std::string_view s) {
  if (!s.starts_with("rgb:")) return false;
  s.remove_prefix(4);
  for (int part = 0; part < 3; ++part) {
    const std::size_t slash = s.find('/');
    if ((part < 2) != (slash != std::string_view::npos)) return false;
    if (!hex(s.substr(0, slash), 4)) return false;
    s.remove_prefix(part < 2 ? slash + 1 : s.size());
  }
  return true;
}

// An answered rgb:r/g/b (checked by is_rgb_answer) as 8-bit components: each
// part of one to four hex digits is a fraction of its largest value.
Rgb rgb_of(std::string_view answer) {
  std::array<std::uint8_t, 3> parts{};
  answer.remove_prefix(4);
  for (auto& part : parts) {
    const std::size_t slash = answer.find('/');
    const std::string_view digits_of = answer.substr(0, slash);
    unsigned long value = 0;
    for (char c : digits_of)
      value = value * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    const unsigned long largest = (1UL << (4 * digits_of.size())) - 1;
    part = static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
    answer.remove_prefix(slash == std::string_view::npos ? answer.size() : slash + 1);
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

// The palette's entry `index` (ANSI order: red is 1) holds the PC colour
// whose red and blue bits are swapped, the bright half the same way.
Rgb vga_entry(int index) {
  return kVgaPalette[static_cast<std::size_t>(ansi_colour(index & 7) | (index & 8))];
}

std::string hex_rgb(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

TerminalAsFound::TerminalAsFound(TerminalKind kind) : kind_(kind) {}

std::string TerminalAsFound::questions() const {
  std::string out;
  // The first screen hides the cursor and turns autowrap off.
  if (kind_.asks_modes) {
    for (const int mode : {cursor_shown, autowrap}) {
      out += seq::kAskModePrefix;
      out += std::to_string(kModeNumbers[mode]);
      out += seq::kAskModeSuffix;
    }
  }
  if (kind_.palette_answers) {
    for (int i = 0; i < 16; ++i) {
      if (i % kEntriesASequence == 0) out += std::string(seq::kOsc) + "4";
      out += ";" + std::to_string(i) + ";?";
      if (i % kEntriesASequence == kEntriesASequence - 1 || i == 15) out += seq::kSt;
    }
  }
  if (kind_.ask_colours) {
    out += seq::kAskRgbCapability;
    out += seq::kAskSgrAfterRgb;
  }
  return out;
}

std::string TerminalAsFound::later_questions() const {
  std::string out;
  if (kind_.asks_modes) {
    for (const int mode : {alt_escape, bracketed_paste}) {
      if (mode == alt_escape && !kind_.alt_sends_escape_mode) continue;
      if (mode == bracketed_paste && !kind_.bracketed_paste) continue;
      out += seq::kAskModePrefix;
      out += std::to_string(kModeNumbers[mode]);
      out += seq::kAskModeSuffix;
    }
    out += seq::kAskCursorStyle;
    // Only xterm itself has modifyOtherKeys; it says so by its name.
    if (kind_.alt_sends_escape_mode) out += seq::kAskVersion;
  }
  if (kind_.asks_keyboard) {
    out += seq::kAskKeyboardFlags;
    out += seq::kAskForegroundAndCursorColour;
  }
  return out;
}

std::string TerminalAsFound::later_start() const {
  return input_modes_on(kind_);
}

std::string TerminalAsFound::palette_set() const {
  std::string out;
  using Palette = TerminalKind::Palette;
  if (kind_.palette == Palette::linux_console) {
    for (int i = 0; i < 16; ++i) {
      out += seq::kLinuxPaletteSet;
      out += "0123456789abcdef"[i];
      out += hex_rgb(vga_entry(i));
    }
    return out;
  }
  const int per = kind_.palette == Palette::osc_each ? 1 : kEntriesASequence;
  for (int i = 0; i < 16; ++i) {
    if (i % per == 0) out += std::string(seq::kOsc) + "4";
    out += ";" + std::to_string(i) + ";#" + hex_rgb(vga_entry(i));
    if (i % per == per - 1 || i == 15) out += seq::kSt;
  }
  return out;
}

std::string TerminalAsFound::cursor_colour_sequence() {
  return std::string(seq::kOsc) + "12;" + std::string(kCursorColour) + std::string(seq::kSt);
}

std::string TerminalAsFound::cursor_colour_set() {
  cursor_colour_set_ = true;
  return cursor_colour_sequence();
}

std::string TerminalAsFound::colours_on() const {
  std::string out;
  if (palette_set_) out += palette_set();
  if (cursor_colour_set_) out += cursor_colour_sequence();
  return out;
}

std::string TerminalAsFound::start() {
  std::string out;
  // tmux passes extended keys to a pane that asks, where its option is on.
  if (kind_.in_tmux) {
    out += seq::kModifyOtherKeysOn;
    modify_other_keys_ = true;
  }
  if (kind_.palette_route()) {
    out += palette_set();
    palette_set_ = true;
  }
  // rxvt draws its cursor in the default foreground, black over black.
  if (kind_.rxvt) out += cursor_colour_set();
  return out;
}

std::string TerminalAsFound::take(const TerminalReply& reply) {
  const std::string_view body = reply.body;
  switch (reply.kind) {
    case TerminalReply::Kind::csi:
      if (body.starts_with('?') && body.ends_with("$y")) {
        take_mode(body.substr(1, body.size() - 3));
        // Alt as an ESC prefix where xterm had the eighth bit: it goes back.
        if (kind_.alt_sends_escape_mode && found_[alt_escape] == 2 && !alt_escape_set_ &&
            !ending_) {
          alt_escape_set_ = true;
          return std::string(seq::kAltEscapeOn);
        }
        return {};
      }
      if (body.starts_with('?') && body.ends_with('u') && digits(body.substr(1, body.size() - 2)) &&
          kind_.asks_keyboard && !keyboard_pushed_ && !ending_) {
        keyboard_pushed_ = true;
        return std::string(seq::kKeyboardPush);
      }
      return {};
    case TerminalReply::Kind::dcs:
      if (body.starts_with("1$r") && body.ends_with(" q")) {
        const std::string_view style = body.substr(3, body.size() - 5);
        if (digits(style) && number(style) <= 6) cursor_style_ = number(style);
        return {};
      }
      if (body.starts_with(">|XTerm(") && kind_.alt_sends_escape_mode && !modify_other_keys_ &&
          !ending_) {
        modify_other_keys_ = true;
        return std::string(seq::kModifyOtherKeysOn);
      }
      if (reply_says_truecolor(body)) truecolor_answered_ = true;
      return {};
    case TerminalReply::Kind::osc:
      return take_colour(body);
  }
  return {};
}

void TerminalAsFound::take_mode(std::string_view body) {
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return;
  const std::string_view mode = body.substr(0, semicolon);
  const std::string_view value = body.substr(semicolon + 1);
  if (!digits(mode) || !digits(value)) return;
  // 1 set, 2 reset, 3 and 4 the same for good; 0 the terminal does not know it.
  const int v = number(value);
  const int state = v == 1 || v == 3 ? 1 : v == 2 || v == 4 ? 2 : 0;
  for (int i = 0; i < kModes; ++i)
    if (kModeNumbers[i] == number(mode)) found_[i] = state;
}

std::string TerminalAsFound::take_colour(std::string_view body) {
  const std::size_t first = body.find(';');
  if (first == std::string_view::npos) return {};
  const std::string_view what = body.substr(0, first);
  std::string_view rest = body.substr(first + 1);
  if (what == "4") {
    const std::size_t second = rest.find(';');
    if (second == std::string_view::npos) return {};
    const std::string_view index = rest.substr(0, second);
    const std::string_view value = rest.substr(second + 1);
    if (!digits(index) || number(index) > 15 || !is_rgb_answer(value)) return {};
    // Some terminals answer once they have taken the changes sent behind
    // the question: the run's own colour says nothing of what was there,
    // and the entry is given back as the terminal's own.
    if (palette_set_ && rgb_of(value) == vga_entry(number(index))) return {};
    palette_[static_cast<std::size_t>(number(index))] = std::string(value);
    // A terminal not known by name that answers for its palette takes one.
    if (kind_.palette == TerminalKind::Palette::if_answered && !palette_set_ && !ending_) {
      kind_.palette = TerminalKind::Palette::osc;
      palette_set_ = true;
      if (kind_.colours != ColourMode::ansi16) {
        kind_.colours = ColourMode::ansi16;
        colours_changed_ = true;
      }
      return palette_set();
    }
    return {};
  }
  if ((what != "10" && what != "12") || !is_rgb_answer(rest)) return {};
  (what == "10" ? foreground_ : cursor_colour_) = std::string(rest);
  // The cursor drawn in the text's own colour vanishes over its background
  // wherever the text is that colour's background.
  if (foreground_ && cursor_colour_ && *foreground_ == *cursor_colour_ && !cursor_colour_set_ &&
      !ending_)
    return cursor_colour_set();
  return {};
}

std::string TerminalAsFound::answered() {
  // No palette to be had: 24-bit colour where the terminal said it has it.
  if (!palette_set_ && truecolor_answered_ && kind_.colours != ColourMode::truecolor) {
    kind_.colours = ColourMode::truecolor;
    colours_changed_ = true;
  }
  return {};
}

std::string TerminalAsFound::modes_on() const {
  std::string out = input_modes_on(kind_);
  if (alt_escape_set_) out += seq::kAltEscapeOn;
  if (modify_other_keys_) out += seq::kModifyOtherKeysOn;
  if (keyboard_pushed_) out += seq::kKeyboardPush;
  return out;
}

std::string TerminalAsFound::modes_back() const {
  std::string out;
  if (cursor_style_) {
    out += std::string(seq::kCsi) + std::to_string(*cursor_style_) + " q";
  } else {
    out += kind_.linux_console ? seq::kLinuxShapeDefault : seq::kShapeDefault;
  }
  out += found_[cursor_shown] == 2 ? seq::kCursorHide : seq::kCursorShow;
  out += found_[autowrap] == 2 ? seq::kAutowrapOff : seq::kAutowrapOn;
  if (kind_.bracketed_paste)
    out += found_[bracketed_paste] == 1 ? seq::kBracketedPasteOn : seq::kBracketedPasteOff;
  if (alt_escape_set_) out += seq::kAltEscapeOff;
  if (modify_other_keys_) out += seq::kModifyOtherKeysReset;
  if (keyboard_pushed_) out += seq::kKeyboardPop;
  return out;
}

std::string TerminalAsFound::colours_back() const {
  std::string out;
  if (palette_set_) {
    if (kind_.palette == TerminalKind::Palette::linux_console) {
      out += seq::kLinuxPaletteReset;
    } else {
      // Exactly what was answered; the terminal's own for what was not.
      bool all = true;
      for (const auto& entry : palette_) all = all && entry.has_value();
      if (!all) out += seq::kPaletteReset;
      const int per = kind_.palette == TerminalKind::Palette::osc_each ? 1 : kEntriesASequence;
      int in_sequence = 0;
      for (std::size_t i = 0; i < palette_.size(); ++i) {
        if (!palette_[i]) continue;
        if (in_sequence == 0) out += std::string(seq::kOsc) + "4";
        out += ";" + std::to_string(i) + ";" + *palette_[i];
        if (++in_sequence == per) {
          out += seq::kSt;
          in_sequence = 0;
        }
      }
      if (in_sequence > 0) out += seq::kSt;
    }
  }
  if (cursor_colour_set_) out += seq::kCursorColourReset;
  return out;
}

}  // namespace ivra::platform::posix
