/*
 * Turns an attribute byte into terminal colour sequences, as a whole state or as the difference
 * between two. Both routes share the foreground and background helpers, which append bare
 * parameters, so callers supply the prefix, separators and ending. Whole states are built once per
 * colour mode, then looked up by byte.
 */
#include "platform/posix/sgr.hpp"

#include <array>
#include <string>

#include "platform/posix/sequences.hpp"
#include "platform/vga_palette.hpp"

namespace ivra::platform::posix {

namespace {

void append_rgb(std::string& out, Rgb c) {
  out += std::to_string(c.r);
  out += ';';
  out += std::to_string(c.g);
  out += ';';
  out += std::to_string(c.b);
}

void append_foreground(std::string& out, int fg, ColourMode mode) {
  if (mode == ColourMode::truecolor) {
    out += "38;2;";
    append_rgb(out, kVgaPalette[fg]);
  } else {
    // PC colour 12 gives 90 + ansi_colour(4) = 91.
    out += std::to_string((fg >= 8 ? 90 : 30) + ansi_colour(fg & 7));
  }
}

void append_background(std::string& out, int bg, ColourMode mode) {
  if (mode == ColourMode::truecolor) {
    out += "48;2;";
    append_rgb(out, kVgaPalette[bg]);
  } else {
    out += std::to_string(40 + ansi_colour(bg));
  }
}

std::string build(Attribute attr, ColourMode mode) {
  std::string out(seq::kCsi);
  out += "0;";
  if (attr.blink()) out += "5;";
  append_foreground(out, attr.foreground(), mode);
  out += ';';
  append_background(out, attr.background(), mode);
  out += seq::kSgr;
  return out;
}

struct SgrTable {
  std::array<std::string, 256> text;
  explicit SgrTable(ColourMode mode) {
    for (int attr = 0; attr < 256; ++attr)
      text[attr] = build(Attribute{static_cast<std::uint8_t>(attr)}, mode);
  }
};

}  // namespace

std::string_view sgr_sequence(Attribute attr, ColourMode mode) {
  // Both tables are filled on the first call, whatever its mode, and live until exit, so returned
  // views stay valid.
  static const SgrTable ansi(ColourMode::ansi16);
  static const SgrTable rgb(ColourMode::truecolor);
  return (mode == ColourMode::truecolor ? rgb : ansi).text[attr.byte];
}

std::string sgr_change(std::optional<Attribute> from, Attribute to, ColourMode mode) {
  if (from == to) return {};
  // The steps below can only switch blink on; switching it off takes the whole state's leading 0.
  if (!from || (from->blink() && !to.blink())) return std::string(sgr_sequence(to, mode));
  std::string out(seq::kCsi);
  auto separate = [&] {
    // Foreground 7 to 12 alone gives 91; with background 0 to 1 as well, 91;44.
    if (out.size() > seq::kCsi.size()) out += ';';
  };
  if (to.blink() && !from->blink()) out += '5';
  if (to.foreground() != from->foreground()) {
    separate();
    append_foreground(out, to.foreground(), mode);
  }
  if (to.background() != from->background()) {
    separate();
    append_background(out, to.background(), mode);
  }
  out += seq::kSgr;
  return out;
}

}  // namespace ivra::platform::posix
