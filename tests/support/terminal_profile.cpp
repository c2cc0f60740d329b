/*
 * Plays the terminal's side of the conversation with a program. feed() cuts the output into escape
 * sequences and passes them to sequence() or osc(), which change now_ or append to answers_.
 * Answers pile up until a CSI c arrives and closes them into one Sentinel, together with the
 * output that led to it. found_ is filled by the constructor and left alone afterwards, so
 * differences() can hold now_ against it.
 */
#include "support/terminal_profile.hpp"

#include <utility>

namespace ivra::test {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kSt = "\x1b\\";

// xterm's own 16 colours, the theme every kind here starts with.
const std::array<std::string, 16> kTheme = {
    "rgb:0000/0000/0000", "rgb:cdcd/0000/0000", "rgb:0000/cdcd/0000", "rgb:cdcd/cdcd/0000",
    "rgb:0000/0000/eeee", "rgb:cdcd/0000/cdcd", "rgb:0000/cdcd/cdcd", "rgb:e5e5/e5e5/e5e5",
    "rgb:7f7f/7f7f/7f7f", "rgb:ffff/0000/0000", "rgb:0000/ffff/0000", "rgb:ffff/ffff/0000",
    "rgb:5c5c/5c5c/ffff", "rgb:ffff/0000/ffff", "rgb:0000/ffff/ffff", "rgb:ffff/ffff/ffff"};

// Reads a decimal parameter: "12" gives 12, an empty one gives `fallback`, and one with anything
// but digits gives -1, which callers treat as no valid entry or mode.
int number(std::string_view s, int fallback) {
  if (s.empty()) return fallback;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A colour as the terminal answers it once it was set as #rrggbb.
std::string normalised(std::string_view colour) {
  // "#ff8000" becomes "rgb:ffff/8080/0000", each channel's two digits written twice; a colour in
  // another form is kept as given.
  if (colour.size() != 7 || colour[0] != '#') return std::string(colour);
  std::string out = "rgb:";
  for (int i = 0; i < 3; ++i) {
    const std::string_view two = colour.substr(1 + 2 * i, 2);
    out += std::string(two) + std::string(two) + (i < 2 ? "/" : "");
  }
  return out;
}

// The parts are views into `s` and live no longer than its text. There is at least one part, even
// for an empty `s`, which is why osc() may read parts[0] unchecked; "a;;b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(by);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

TerminalProfile::TerminalProfile(Kind kind) : kind_(kind) {
  found_.modes = {{7, true}, {25, true}, {2004, false}};
  if (kind == Kind::xterm || kind == Kind::vte) found_.modes[1036] = true;
  found_.cursor_style = kind == Kind::xterm ? 2 : kind == Kind::kitty ? 1 : 0;
  found_.palette = kTheme;
  found_.cursor_colour = kind == Kind::kitty ? "rgb:cccc/cccc/cccc" : "rgb:0000/0000/0000";
  // Copied last, once every field of found_ is set, so that a fresh profile has no differences.
  now_ = found_;
}

const char* TerminalProfile::term() const {
  switch (kind_) {
    case Kind::kitty:
      return "xterm-kitty";
    case Kind::urxvt:
      return "rxvt-unicode-256color";
    default:
      return "xterm-256color";
  }
}

std::vector<TerminalProfile::Sentinel> TerminalProfile::feed(std::string_view bytes) {
  for (char byte : bytes) {
    // Only ESC opens a sequence; other bytes outside one are plain output and matter to asked_
    // alone.
    if (pending_.empty() && byte != kEsc) {
      asked_ += byte;
      continue;
    }
    pending_ += byte;
    // The second byte tells the kind of sequence. Until it comes, pending_ waits, across calls if
    // need be.
    if (pending_.size() < 2) continue;
    const char introducer = pending_[1];
    // `p` and `body` look into pending_, so pending_ must not change until the sequence has been
    // handled; that is why it is cleared last.
    const std::string_view p = pending_;
    bool complete = false;
    std::string_view body;
    if (introducer == '[') {
      const auto last = static_cast<unsigned char>(p.back());
      // A CSI ends at its first byte from 0x40 to 0x7E. The '[' lies in that range too, hence the
      // check for more than two bytes.
      complete = p.size() > 2 && last >= 0x40 && last <= 0x7E;
      body = p.substr(2);
    } else if (introducer == ']' || introducer == 'P') {
      // BEL may end an OSC but not a DCS; both may end with ESC and a backslash. The body leaves
      // out the two opening bytes and the terminator.
      if (introducer == ']' && p.back() == '\a') {
        complete = true;
        body = p.substr(2, p.size() - 3);
      } else if (p.size() >= 4 && p.ends_with(kSt)) {
        complete = true;
        body = p.substr(2, p.size() - 4);
      }
    } else {
      // Any other second byte makes a two-byte escape, which is recorded in asked_ and changes no
      // state.
      complete = true;
    }
    if (!complete) continue;
    asked_ += pending_;
    if (introducer == '[' && body == "c") {
      // asked_ already includes the CSI c itself. Answers, text and the cursor flag all start
      // afresh here, so nothing is credited to two sentinels.
      sentinels_.push_back({answers_, cursor_asked_, asked_});
      answers_.clear();
      asked_.clear();
      cursor_asked_ = false;
    } else if (introducer == '[' || introducer == 'P') {
      sequence(introducer, body);
    } else if (introducer == ']') {
      osc(body);
    }
    pending_.clear();
  }
  // Hands over the finished sentinels and leaves the member empty, so each is returned once;
  // answers without a sentinel yet stay for a later call.
  return std::exchange(sentinels_, {});
}

void TerminalProfile::sequence(char introducer, std::string_view body) {
  const bool answers_modes = kind_ != Kind::plain && kind_ != Kind::silent;
  const bool xterm = kind_ == Kind::xterm;
  const bool kitty = kind_ == Kind::kitty;
  if (introducer == 'P') {
    // The request for the cursor's style. With xterm's starting style 2 the answer is ESC P 1 $ r
    // 2, a blank, q and the terminator.
    if (body == "$q q" && (xterm || kitty))
      answers_ += "\x1bP1$r" + std::to_string(now_.cursor_style) + " q" + std::string(kSt);
    return;
  }
  // The body cannot be empty here: a CSI is complete only with its final byte, and DCS returned
  // above.
  const char final = body.back();
  const std::string_view params = body.substr(0, body.size() - 1);
  // The profile keeps no cursor position, so the query is only noted for the next Sentinel.
  if (body == "6n") {
    cursor_asked_ = true;
  } else if (params.starts_with('?') && params.ends_with('$') && final == 'p') {
    if (!answers_modes) return;
    const int mode = number(params.substr(1, params.size() - 2), -1);
    const auto it = now_.modes.find(mode);
    // 0 is for a mode not in the map, 1 for set, 2 for reset: asked about mode 25 at the start,
    // the answer is ESC [ ? 25 ; 1 $ y.
    const int value = it == now_.modes.end() ? 0 : it->second ? 1 : 2;
    answers_ += "\x1b[?" + std::to_string(mode) + ";" + std::to_string(value) + "$y";
  } else if (params.starts_with('?') && (final == 'h' || final == 'l')) {
    // One sequence may carry several modes: "?7;25l" resets both. A mode new to the map is added
    // and counts as known from then on.
    for (std::string_view mode : split(params.substr(1), ';'))
      now_.modes[number(mode, -1)] = final == 'h';
  } else if (params.ends_with(' ') && final == 'q') {
    now_.cursor_style = number(params.substr(0, params.size() - 1), 0);
  } else if ((params == ">0" || params == ">") && final == 'q') {
    if (xterm) answers_ += "\x1bP>|XTerm(379)" + std::string(kSt);
    if (kitty) answers_ += "\x1bP>|kitty(0.26.5)" + std::string(kSt);
  } else if (final == 'u' && kitty) {
    if (params == "?") {
      // The top of the stack is in force; with nothing pushed the flags are 0.
      const int flags = now_.keyboard_stack.empty() ? 0 : now_.keyboard_stack.back();
      answers_ += "\x1b[?" + std::to_string(flags) + "u";
    } else if (params.starts_with('>')) {
      now_.keyboard_stack.push_back(number(params.substr(1), 0));
    } else if (params.starts_with('<')) {
      // "<u" pops one entry and "<3u" up to three; popping more than was pushed stops at the empty
      // stack.
      for (int n = number(params.substr(1), 1); n > 0 && !now_.keyboard_stack.empty(); --n)
        now_.keyboard_stack.pop_back();
    }
  } else if (final == 'm' && params.starts_with(">4") && xterm) {
    // A bare ">4" goes back to the value found. It must be told apart first, since substr(3) would
    // throw on it; ">4;2" gives 2.
    now_.modify_other_keys =
        params == ">4" ? found_.modify_other_keys : number(params.substr(3), 0);
  }
}

void TerminalProfile::osc(std::string_view body) {
  const bool answers_colours = kind_ == Kind::xterm || kind_ == Kind::vte || kind_ == Kind::kitty;
  const std::vector<std::string_view> parts = split(body, ';');
  const int what = number(parts[0], -1);
  if (what == 4) {
    // Entries come in pairs, and questions and settings may mix: "4;1;?;2;#ff0000" asks for colour
    // 1 and sets colour 2. An index without a partner is skipped.
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
      const int entry = number(parts[i], -1);
      if (entry < 0 || entry > 15) continue;
      if (parts[i + 1] == "?") {
        if (answers_colours)
          answers_ +=
              "\x1b]4;" + std::to_string(entry) + ";" + now_.palette[entry] + std::string(kSt);
      } else {
        now_.palette[entry] = normalised(parts[i + 1]);
      }
    }
  } else if (what == 104) {
    // Without indices the whole palette goes back to the theme, and the loop below has nothing to
    // do.
    if (parts.size() == 1) now_.palette = kTheme;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const int entry = number(parts[i], -1);
      if (entry >= 0 && entry <= 15) now_.palette[entry] = kTheme[entry];
    }
  } else if ((what == 10 || what == 12) && parts.size() == 2 && parts[1] == "?") {
    // VTE says what its foreground is and leaves its cursor's unsaid.
    const bool cursor = what == 12;
    if (!answers_colours || (cursor && kind_ == Kind::vte)) return;
    const std::string colour = cursor                 ? now_.cursor_colour
                               : kind_ == Kind::kitty ? "rgb:dddd/dddd/dddd"
                               : kind_ == Kind::vte   ? "rgb:ffff/ffff/ffff"
                                                      : "rgb:0000/0000/0000";
    answers_ += "\x1b]" + std::to_string(what) + ";" + colour + std::string(kSt);
  } else if (what == 12 && parts.size() == 2) {
    // The "?" form was taken by the branch above, so what comes here is a colour to set.
    now_.cursor_colour = normalised(parts[1]);
  } else if (what == 112) {
    now_.cursor_colour = found_.cursor_colour;
  }
}

std::string TerminalProfile::differences() const {
  std::string out;
  // now_ starts as a copy of found_ and no mode is ever removed, so walking now_ alone misses
  // none. A mode that found_ lacks is reported whether it was left set or reset.
  for (const auto& [mode, set] : now_.modes) {
    const auto it = found_.modes.find(mode);
    if (it == found_.modes.end() || it->second != set)
      out += "mode " + std::to_string(mode) + (set ? " set" : " reset") + "\n";
  }
  if (now_.cursor_style != found_.cursor_style)
    out += "cursor style " + std::to_string(now_.cursor_style) + ", found " +
           std::to_string(found_.cursor_style) + "\n";
  for (std::size_t i = 0; i < 16; ++i)
    if (now_.palette[i] != found_.palette[i])
      out += "palette " + std::to_string(i) + " " + now_.palette[i] + "\n";
  if (now_.cursor_colour != found_.cursor_colour)
    out += "cursor colour " + now_.cursor_colour + "\n";
  if (!now_.keyboard_stack.empty())
    out += std::to_string(now_.keyboard_stack.size()) + " keyboard modes left pushed\n";
  if (now_.modify_other_keys != found_.modify_other_keys)
    out += "modifyOtherKeys " + std::to_string(now_.modify_other_keys) + "\n";
  return out;
}

// Alt with x is ESC [ 120 ; 3 u on kitty while the lowest bit of the top flags is set, ESC [ 27 ;
// 3 ; 120 ~ on xterm from level 2, and ESC x otherwise.
std::string TerminalProfile::alt(char c) const {
  const std::string code = std::to_string(static_cast<int>(c));
  if (kind_ == Kind::kitty && !now_.keyboard_stack.empty() && (now_.keyboard_stack.back() & 1))
    return "\x1b[" + code + ";3u";
  if (kind_ == Kind::xterm && now_.modify_other_keys >= 2) return "\x1b[27;3;" + code + "~";
  return std::string(1, kEsc) + c;
}

}  // namespace ivra::test
