/*
 * Wraps libvterm so that a test can feed in a program's output and read back what a user would
 * see. Callbacks registered in the constructor record the cursor's look, the bells and the replies
 * in Impl while feed() parses; cells and the cursor's position are asked of libvterm when wanted.
 * grid_mismatches() then holds every known cell against the picture and colours its PC byte and
 * attribute call for.
 */
#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "support/cp437_pictures.hpp"
#include "support/vga_colours.hpp"

namespace ivra::test {

namespace {

// PC colour 0-7 (blue, green, red from bit 0) to ANSI 0-7 (red, green, blue).
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes a PC colour from 0 to 15. Without truecolor, 12 gives kAnsi[4] = 1 and, where bright
// colours are allowed, 1 + 8 = 9.
TermColour expected(int pc, bool truecolor, bool bright_allowed) {
  if (truecolor) {
    const auto& c = kVgaColours[static_cast<std::size_t>(pc)];
    return TermColour::rgb(c[0], c[1], c[2]);
  }
  const int base = kAnsi[pc & 7];
  return TermColour::indexed(bright_allowed && pc >= 8 ? base + 8 : base);
}

TermColour convert(const VTermColor& c) {
  // libvterm marks a default colour by a flag beside an ordinary colour value, so this test comes
  // first; otherwise a default would pass for that colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return TermColour::indexed(c.indexed.idx);
  return TermColour::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

std::string describe(const TermColour& colour) {
  char text[32];
  switch (colour.kind) {
    case TermColour::Kind::default_colour:
      return "default";
    case TermColour::Kind::indexed:
      std::snprintf(text, sizeof text, "index %d", colour.index);
      return text;
    case TermColour::Kind::rgb:
      std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
      return text;
  }
  // Reached only by a kind outside the enumeration.
  return "?";
}

std::string describe(const TermCell& cell) {
  char text[48];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cell.ch));
  std::string out = text;
  out += " fg " + describe(cell.fg) + " bg " + describe(cell.bg);
  if (cell.blink) out += " blink";
  if (cell.bold) out += " bold";
  if (cell.reverse) out += " reverse";
  if (cell.underline) out += " underline";
  return out;
}

TermColour expected_foreground(std::uint8_t attr, bool truecolor) {
  return expected(attr & 0x0F, truecolor, true);
}

// Bits 4 to 6 are the background. Bit 7 is masked off because grid_mismatches() reads it as blink:
// 0x9F has PC background 1, which is ANSI 4.
TermColour expected_background(std::uint8_t attr, bool truecolor) {
  return expected((attr >> 4) & 0x07, truecolor, false);
}

// libvterm holds pointers to this object and to its `callbacks`, so it must stay at one address as
// long as `vt` lives; the unique_ptr sees to that.
struct VtermScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  std::string replies;
  // The start of a UTF-8 character whose last bytes have not come yet.
  // libvterm 0.1.4 decodes a character split across two writes as two
  // U+FFFD when other text came before it in the first write, one cell too
  // many; a real terminal waits for the rest, and so does this one.
  std::string pending_utf8;
  bool cursor_visible = true;
  bool cursor_blink = true;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells = 0;

  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursor_blink = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape = value->number;
        break;
      default:
        break;
    }
    return 1;
  }
  static int on_bell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  // Called while input is being parsed; the bytes gather here until take_replies() fetches them.
  static void on_output(const char* bytes, size_t len, void* user) {
    static_cast<Impl*>(user)->replies.append(bytes, len);
  }
};

VtermScreen::VtermScreen(int rows, int cols) : impl_(std::make_unique<Impl>()) {
  impl_->vt = vterm_new(rows, cols);
  if (impl_->vt == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(impl_->vt, &Impl::on_output, impl_.get());
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->callbacks.settermprop = &Impl::on_termprop;
  impl_->callbacks.bell = &Impl::on_bell;
  // The callbacks go in before the reset, so that the cursor properties the reset sends already
  // reach Impl.
  vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, impl_.get());
  vterm_screen_reset(impl_->screen, 1);
}

VtermScreen::~VtermScreen() {
  // Runs before impl_ is destroyed, so libvterm is gone before the memory it points to. The screen
  // belongs to `vt` and is freed with it.
  vterm_free(impl_->vt);
}

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete yet (0 when the last character is whole or not UTF-8 at all).
std::size_t incomplete_utf8_tail(std::string_view bytes) {
  // A UTF-8 character has at most four bytes, so an unfinished one has at most three.
  const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = (byte & 0xE0) == 0xC0   ? 2
                               : (byte & 0xF0) == 0xE0 ? 3
                               : (byte & 0xF8) == 0xF0 ? 4
                                                       : 1;
    // For a tail of E2 94 the lead byte is found at back = 2 and calls for 3 bytes, so 2 are held.
    // Once the third byte is there, back is 3 and nothing is held.
    return length > back ? back : 0;
  }
  // Empty input, or nothing but continuation bytes within reach: holding them back would not help.
  return 0;
}

}  // namespace

void VtermScreen::feed(std::string_view bytes) {
  // The held bytes go in front of the new ones. Fed "a" and E2 94, libvterm gets "a" now, and the
  // two bytes wait to be joined with the next call's.
  std::string joined = std::move(impl_->pending_utf8);
  joined.append(bytes);
  const std::size_t held = incomplete_utf8_tail(joined);
  impl_->pending_utf8.assign(joined, joined.size() - held, held);
  if (joined.size() > held) vterm_input_write(impl_->vt, joined.data(), joined.size() - held);
}

TermCell VtermScreen::cell(int row, int col) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &raw);
  TermCell out;
  // Only the cell's first code point is kept; combining characters after it are not looked at.
  out.ch = raw.chars[0];
  out.fg = convert(raw.fg);
  out.bg = convert(raw.bg);
  out.blink = raw.attrs.blink != 0;
  out.bold = raw.attrs.bold != 0;
  out.reverse = raw.attrs.reverse != 0;
  out.underline = raw.attrs.underline != 0;
  return out;
}

platform::Position VtermScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool VtermScreen::cursor_visible() const {
  return impl_->cursor_visible;
}
VtermScreen::CursorShape VtermScreen::cursor_shape() const {
  // The cast relies on CursorShape having the same numbers as libvterm's shape constants.
  return static_cast<CursorShape>(impl_->cursor_shape);
}
bool VtermScreen::cursor_blink() const {
  return impl_->cursor_blink;
}
int VtermScreen::bells() const {
  return impl_->bells;
}

std::string VtermScreen::take_replies() {
  // The swap leaves the store empty, so no reply is written back to the program twice.
  std::string out;
  out.swap(impl_->replies);
  return out;
}

std::string grid_mismatches(const VtermScreen& term, const platform::Grid& grid, bool truecolor) {
  std::string report;
  int shown = 0;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      const platform::Cell& want = grid[row - 1][col - 1];
      if (!want.known) continue;
      const TermCell got = term.cell(row, col);
      // A blank shows its background alone: its foreground and blink are
      // whatever the terminal had in force, and nobody can see them.
      const char32_t ch = picture_of(want.glyph);
      const bool blank = ch == U' ' && (got.ch == U' ' || got.ch == 0);
      // Attribute 0x9E, for example, wants foreground index 11 (PC 14), background index 4 (PC 1)
      // and blink.
      const bool same = (blank || got.ch == ch) &&
                        (blank || got.fg == expected_foreground(want.attr.byte, truecolor)) &&
                        got.bg == expected_background(want.attr.byte, truecolor) &&
                        (blank || got.blink == ((want.attr.byte & 0x80) != 0)) && !got.bold &&
                        !got.reverse && !got.underline;
      if (same) continue;
      // The sixth difference ends the scan, so a wholly wrong screen gives five lines and "...".
      if (++shown > 5) return report + "...\n";
      char where[64];
      std::snprintf(where, sizeof where, "row %d col %d: byte 0x%02X attr 0x%02X, shows ", row, col,
                    want.glyph, want.attr.byte);
      report += where + describe(got) + "\n";
    }
  }
  return report;
}

}  // namespace ivra::test
