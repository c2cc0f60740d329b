/*
 * Turns a PSF console font into glyph bitmaps and a map from each code page 437 byte to a glyph
 * number. Loading gathers the uncompressed bytes and hands them to the parser, which reduces
 * either header version to the same few values, copies the bitmaps and fills the map. A font that
 * lacks a needed glyph is refused there, so the pixel lookup needs neither the file's version nor
 * a check for missing glyphs.
 */
#include "tools/pictures/psf_font.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/cp437.hpp"

namespace ivra::pictures {

namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr unsigned kPsf1Glyphs512 = 0x01;
constexpr unsigned kPsf1HasTable = 0x02;
constexpr unsigned kPsf1HasSequences = 0x04;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::size_t kPsf2HeaderSize = 32;

std::runtime_error bad(const std::string& name, const std::string& what) {
  return std::runtime_error(name + ": " + what);
}

// Little-endian whatever the host's byte order. The caller must have made sure that four bytes are
// there.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// Code point -> glyph, the first glyph that lists it. Sequences (a base
// character with combining marks) name no single character and are skipped.
using Table = std::map<char32_t, std::size_t>;

Table psf1_table(std::span<const std::uint8_t> t) {
  Table table;
  std::size_t glyph = 0;
  bool in_sequence = false;
  // Entries are 16-bit little-endian units; an odd last byte is ignored.
  for (std::size_t at = 0; at + 1 < t.size(); at += 2) {
    const unsigned v = t[at] | unsigned{t[at + 1]} << 8;
    // The end mark counts even after an empty list, which keeps the glyph number in step with the
    // bitmaps.
    if (v == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (v == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      table.emplace(static_cast<char32_t>(v), glyph);
    }
  }
  return table;
}

// Does for UTF-8 entries what psf1_table does for 16-bit ones. The marks are the single bytes FF
// and FE, which never occur in UTF-8, so they can be tested before decoding.
Table psf2_table(std::span<const std::uint8_t> t, const std::string& name) {
  Table table;
  std::size_t glyph = 0;
  bool in_sequence = false;
  for (std::size_t at = 0; at < t.size();) {
    const std::uint8_t lead = t[at];
    if (lead == 0xFF) {
      ++glyph;
      in_sequence = false;
      ++at;
      continue;
    }
    if (lead == 0xFE) {
      in_sequence = true;
      ++at;
      continue;
    }
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // A continuation byte cannot start a character, and one cut short by the end of the table
    // would make the loop below read past the span.
    if ((lead >= 0x80 && lead < 0xC0) || at + length > t.size())
      throw bad(name, "damaged Unicode table");
    // The mask strips the length bits from the lead byte. For E2 94 80 the length is 3, so E2 & 0F
    // gives 2, then 94 makes it 0x94 and 80 makes it 0x2500.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) cp = cp << 6 | (t[at + i] & 0x3F);
    if (!in_sequence) table.emplace(cp, glyph);
    at += length;
  }
  return table;
}

}  // namespace

PsfFont PsfFont::parse(std::span<const std::uint8_t> bytes, const std::string& name) {
  PsfFont font;
  std::size_t glyphs = 0;
  std::size_t glyph_bytes = 0;
  std::size_t bitmaps_at = 0;
  bool has_table = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    const unsigned mode = bytes[2];
    glyphs = (mode & kPsf1Glyphs512) ? 512 : 256;
    has_table = (mode & (kPsf1HasTable | kPsf1HasSequences)) != 0;
    font.width_ = 8;
    font.height_ = bytes[3];
    glyph_bytes = bytes[3];
    bitmaps_at = 4;
  } else if (bytes.size() >= kPsf2HeaderSize && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    const std::uint32_t header = u32_at(bytes, 8);
    has_table = (u32_at(bytes, 12) & kPsf2HasTable) != 0;
    glyphs = u32_at(bytes, 16);
    glyph_bytes = u32_at(bytes, 20);
    const std::uint32_t height = u32_at(bytes, 24);
    const std::uint32_t width = u32_at(bytes, 28);
    // A glyph's rows are padded to whole bytes: 12 by 24 pixels needs 24 * 2 = 48 bytes. The
    // limits also keep the bitmaps' total size to 32 MiB at most.
    if (width < 1 || width > 64 || height < 1 || height > 64 || header < kPsf2HeaderSize ||
        glyph_bytes != std::size_t{height} * ((width + 7) / 8) || glyphs < 1 || glyphs > 65536)
      throw bad(name, "impossible PSF2 header");
    font.width_ = static_cast<int>(width);
    font.height_ = static_cast<int>(height);
    bitmaps_at = header;
  } else {
    throw bad(name, "not a PSF font");
  }
  font.row_bytes_ = (font.width_ + 7) / 8;
  // Only a PSF1 font can fail here, its height being a raw byte; the PSF2 branch has already
  // refused zero.
  if (font.height_ < 1) throw bad(name, "glyphs of no height");
  const std::size_t bitmaps_end = bitmaps_at + glyphs * glyph_bytes;
  if (bytes.size() < bitmaps_end) throw bad(name, "shorter than its glyphs");
  font.bitmaps_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(bitmaps_at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(bitmaps_end));

  if (!has_table) {
    // No table: the font is in code page 437 order, glyph n for byte n.
    if (glyphs < 256) throw bad(name, "fewer than 256 glyphs and no Unicode table");
    for (std::size_t b = 0; b < 256; ++b) font.glyph_of_[b] = b;
    return font;
  }
  const auto rest = bytes.subspan(bitmaps_end);
  // An offset of 4 identifies PSF1, as a PSF2 header takes at least 32 bytes.
  const Table table = bitmaps_at == 4 ? psf1_table(rest) : psf2_table(rest, name);
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = platform::cp437_picture(static_cast<std::uint8_t>(b));
    const auto it = table.find(cp);
    // A table may hold more lists than the font has glyphs; such a number would send pixel()
    // beyond the bitmaps.
    if (it == table.end() || it->second >= glyphs) {
      char what[80];
      std::snprintf(what, sizeof what, "no glyph for U+%04X (code page 437 byte %02X)",
                    static_cast<unsigned>(cp), static_cast<unsigned>(b));
      throw bad(name, what);
    }
    font.glyph_of_[static_cast<std::size_t>(b)] = it->second;
  }
  return font;
}

PsfFont PsfFont::load(const std::string& path) {
  // gzread reads an uncompressed file as it stands.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) throw bad(path, std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const int n = gzread(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      int code = 0;
      throw bad(path, gzerror(file.get(), &code));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return parse(bytes, path);
}

// Expects x and y inside the cell. The leftmost pixel is a byte's top bit: in a font 12 wide, x =
// 9, y = 2 is byte 2 * 2 + 1 = 5 of the glyph, mask 0x40.
bool PsfFont::pixel(std::uint8_t byte, int x, int y) const {
  const std::size_t glyph_bytes = static_cast<std::size_t>(height_) * row_bytes_;
  const std::size_t at =
      glyph_of_[byte] * glyph_bytes + static_cast<std::size_t>(y * row_bytes_ + x / 8);
  return (bitmaps_[at] & (0x80 >> (x % 8))) != 0;
}

}  // namespace ivra::pictures
