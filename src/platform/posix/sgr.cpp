#include "platform/posix/sgr.hpp"

#include <array>
#include <string>

namespace ivra::platform::posix {

namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

void append_rgb(std::string& out, Rgb c) {
  out += std::to_string(c.r);
  out += ';';
  out += std::to_string(c.g);
  out += ';';
  out += std::to_string(c.b);
}

std::string build(std::uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (attr & 0x80) out += "5;";
  if (mode == ColourMode::truecolor) {
    out += "38;2;";
    append_rgb(out, kVga[fg]);
    out += ";48;2;";
    append_rgb(out, kVga[bg]);
  } else {
    out += std::to_string((fg >= 8 ? 90 : 30) + ansi_colour(fg & 7));
    out += ';';
    out += std::to_string(40 + ansi_colour(bg));
  }
  out += 'm';
  return out;
}

struct SgrTable {
  std::array<std::string, 256> text;
  explicit SgrTable(ColourMode mode) {
    for (int attr = 0; attr < 256; ++attr)
      text[attr] = build(static_cast<std::uint8_t>(attr), mode);
  }
};

}  // namespace

std::string_view sgr_sequence(std::uint8_t attr, ColourMode mode) {
  static const SgrTable ansi(ColourMode::ansi16);
  static const SgrTable rgb(ColourMode::truecolor);
  return (mode == ColourMode::truecolor ? rgb : ansi).text[attr];
}

}  // namespace ivra::platform::posix
