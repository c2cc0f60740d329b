// The screen pictures: the font read by code page 437 byte, cells drawn in
// their glyph and VGA colours, the scripted run showing what each picture is
// said to show, and the committed pictures matching a fresh drawing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "installer/credit_box.hpp"
#include "installer/hook.hpp"
#include "installer/paths.hpp"
#include "platform/cp437.hpp"
#include "support/vga_colours.hpp"
#include "tools/pictures/png_file.hpp"
#include "tools/pictures/psf_font.hpp"
#include "tools/pictures/screens.hpp"
#include "tools/pictures/text_image.hpp"

namespace ivra::pictures {
namespace {

const PsfFont& debian_font() {
  static const PsfFont font = PsfFont::load(IVRA_PICTURE_FONT);
  return font;
}

std::string text_at(const Screen& s, int row, int col, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char>(s.grid[row - 1][col - 1 + i].glyph);
  return text;
}

// Blocks whose pixels are known whatever the font's drawing style: a font
// read in the wrong glyph order fails here.
TEST(Font, TheDebianFontIsFoundByCodePage437Byte) {
  const PsfFont& font = debian_font();
  ASSERT_EQ(font.width(), 8);
  ASSERT_EQ(font.height(), 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_TRUE(font.pixel(0xDB, x, y)) << x << "," << y;        // full block
      EXPECT_EQ(font.pixel(0xDD, x, y), x < 4) << x << "," << y;   // left half
      EXPECT_EQ(font.pixel(0xDE, x, y), x >= 4) << x << "," << y;  // right half
      EXPECT_FALSE(font.pixel(' ', x, y)) << x << "," << y;
    }
  }
  for (int x = 0; x < 8; ++x) {
    EXPECT_TRUE(font.pixel(0xDF, x, 0) && !font.pixel(0xDF, x, 15)) << "upper half, " << x;
    EXPECT_TRUE(!font.pixel(0xDC, x, 0) && font.pixel(0xDC, x, 15)) << "lower half, " << x;
  }
}

// Little fonts of 256 two-row glyphs whose first row holds the number of
// the byte the glyph is meant for, so that which glyph a byte finds can be
// read off its pixels. In order, glyph n is for byte n; reversed, glyph n
// is for byte 255 - n, and only a Unicode table can say so.
std::vector<std::uint8_t> glyphs(bool reversed) {
  std::vector<std::uint8_t> bytes;
  for (int g = 0; g < 256; ++g) {
    bytes.push_back(static_cast<std::uint8_t>(reversed ? 255 - g : g));
    bytes.push_back(0);
  }
  return bytes;
}

char32_t picture_of_glyph(int g, bool reversed) {
  return platform::cp437_picture(static_cast<std::uint8_t>(reversed ? 255 - g : g));
}

void append_u16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void append_utf8(std::vector<std::uint8_t>& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<std::uint8_t>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// Each glyph's entry lists its character, then a sequence (A with a
// combining acute) that names no single character and must not count.
std::vector<std::uint8_t> psf1(bool with_table) {
  std::vector<std::uint8_t> font{0x36, 0x04, static_cast<std::uint8_t>(with_table ? 2 : 0), 2};
  const auto bitmaps = glyphs(with_table);
  font.insert(font.end(), bitmaps.begin(), bitmaps.end());
  for (int g = 0; with_table && g < 256; ++g) {
    for (unsigned v : {unsigned{picture_of_glyph(g, true)}, 0xFFFEu, 0x41u, 0x301u, 0xFFFFu})
      append_u16(font, v);
  }
  return font;
}

std::vector<std::uint8_t> psf2(bool with_table) {
  std::vector<std::uint8_t> font{0x72, 0xB5, 0x4A, 0x86};
  // version, header size, flags, glyphs, bytes a glyph, height, width
  for (std::uint32_t v : {0u, 32u, with_table ? 1u : 0u, 256u, 2u, 2u, 8u}) append_u32(font, v);
  const auto bitmaps = glyphs(with_table);
  font.insert(font.end(), bitmaps.begin(), bitmaps.end());
  for (int g = 0; with_table && g < 256; ++g) {
    append_utf8(font, picture_of_glyph(g, true));
    font.push_back(0xFE);
    append_utf8(font, U'A');
    append_utf8(font, U'\u0301');
    font.push_back(0xFF);
  }
  return font;
}

int glyph_read_off(const PsfFont& font, std::uint8_t byte) {
  int v = 0;
  for (int x = 0; x < 8; ++x) v = v << 1 | (font.pixel(byte, x, 0) ? 1 : 0);
  return v;
}

TEST(Font, ReadsBothPsfVersionsWithAndWithoutAUnicodeTable) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {{"PSF1", psf1(false)},
                        {"PSF1 with a table", psf1(true)},
                        {"PSF2", psf2(false)},
                        {"PSF2 with a table", psf2(true)}};
  for (const Case& c : cases) {
    const PsfFont font = PsfFont::parse(c.bytes, c.name);
    EXPECT_EQ(font.width(), 8) << c.name;
    EXPECT_EQ(font.height(), 2) << c.name;
    for (int b : {0x01, 0x20, 0x41, 0x7F, 0x80, 0xB0, 0xDB, 0xFE, 0xFF})
      EXPECT_EQ(glyph_read_off(font, static_cast<std::uint8_t>(b)), b) << c.name << ", byte " << b;
  }
}

TEST(Font, RefusesWhatItCannotDrawFrom) {
  std::vector<std::uint8_t> ascii_only{0x36, 0x04, 0x02, 2};
  const auto bitmaps = glyphs(false);
  ascii_only.insert(ascii_only.end(), bitmaps.begin(), bitmaps.end());
  for (int g = 0; g < 256; ++g) {
    if (g >= 0x20 && g < 0x7F) append_u16(ascii_only, static_cast<unsigned>(g));
    append_u16(ascii_only, 0xFFFF);
  }
  std::vector<std::uint8_t> cut = psf1(false);
  cut.resize(cut.size() - 1);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PSF font"},
      {"cut short", cut, "shorter than its glyphs"},
      {"no pictures", ascii_only, "no glyph for U+263A (code page 437 byte 01)"},
  };
  for (const Case& c : cases) {
    try {
      PsfFont::parse(c.bytes, c.name);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.name) + ": " + c.message);
    }
  }
  EXPECT_THROW(PsfFont::load("/nonexistent/font.psf.gz"), std::runtime_error);
}

Screen blank_screen() {
  Screen s;
  for (auto& row : s.grid) row.fill(platform::Cell{' ', platform::Attribute{0x07}, true});
  return s;
}

// The colour a pixel must have, from the tests' own palette.
Rgb vga(int colour) {
  const auto& c = test::kVgaColours[static_cast<std::size_t>(colour)];
  return Rgb{c[0], c[1], c[2]};
}

// Every pixel of the cell at `row`, `col`: the foreground where `lit` says,
// the background elsewhere.
template <typename Lit>
void expect_cell(const Image& image, int row, int col, int fg, int bg, Lit lit) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(image.rgb((col - 1) * 8 + x, (row - 1) * 16 + y), lit(x, y) ? vga(fg) : vga(bg))
          << "row " << row << " col " << col << ", pixel " << x << "," << y;
    }
  }
}

TEST(Render, EachCellIsItsGlyphInItsVgaColours) {
  const PsfFont& font = debian_font();
  Screen s = blank_screen();
  s.grid[2][4] = {'A', {0x1E}, true};   // yellow on blue
  s.grid[2][5] = {0xDB, {0x06}, true};  // brown, not dark yellow
  s.grid[2][6] = {0xDF, {0x8C}, true};  // blinking light red: drawn lit, on black
  s.grid[24][79] = {0xB1, {0x75}, true};
  const Image image = render(s, font);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(vga(6), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(vga(14), (Rgb{0xFF, 0xFF, 0x55}));
  expect_cell(image, 3, 5, 14, 1, [&](int x, int y) { return font.pixel('A', x, y); });
  expect_cell(image, 3, 6, 6, 0, [](int, int) { return true; });
  expect_cell(image, 3, 7, 12, 0, [&](int x, int y) { return font.pixel(0xDF, x, y); });
  expect_cell(image, 25, 80, 5, 7, [&](int x, int y) { return font.pixel(0xB1, x, y); });
  expect_cell(image, 1, 1, 7, 0, [](int, int) { return false; });
  // 'A' has both kinds of pixel, so the check above tells them apart.
  EXPECT_EQ(image.rgb(4 * 8 + 3, 2 * 16 + 7), vga(14));
  EXPECT_EQ(image.rgb(4 * 8 + 0, 2 * 16 + 0), vga(1));
}

TEST(Render, TheCursorMarkIsAnUnderlineOrTheLowerHalf) {
  const PsfFont& font = debian_font();
  struct Case {
    platform::CursorMark mark;
    int first_row;  // of the cell's 16 drawn in the foreground
  };
  for (const Case& c :
       {Case{platform::CursorMark::normal, 14}, Case{platform::CursorMark::insert, 8},
        Case{platform::CursorMark::hidden, 16}}) {
    Screen s = blank_screen();
    s.grid[3][52] = {' ', {0x0E}, true};
    s.cursor = {4, 53};
    s.mark = c.mark;
    const Image image = render(s, font);
    expect_cell(image, 4, 53, 14, 0, [&](int, int y) { return y >= c.first_row; });
    expect_cell(image, 4, 54, 7, 0, [](int, int) { return false; });
  }
}

// The pictures show what the README says they show.
TEST(Screens, TheScriptedRunShowsWhatEachPictureIsOf) {
  const auto screens = readme_screens();
  ASSERT_EQ(screens.size(), 6u);
  const auto& [title, question, hook, success, abort, waiting] =
      std::tie(screens[0], screens[1], screens[2], screens[3], screens[4], screens[5]);
  // Before the key: the art and the box drawn, no question asked yet, the
  // cursor below the art and no mark.
  EXPECT_EQ(waiting.name, "waiting");
  EXPECT_NE(text_at(waiting.screen, 3, 53, 22), installer::kPromptMkt);
  EXPECT_EQ(waiting.screen.grid[9], title.screen.grid[9]);
  EXPECT_EQ(waiting.screen.cursor, (platform::Position{24, 1}));
  EXPECT_NE(waiting.screen.mark, platform::CursorMark::normal);
  EXPECT_EQ(title.name, "title");
  EXPECT_EQ(text_at(title.screen, 2, 53, 22), installer::title_line().str());
  EXPECT_EQ(text_at(title.screen, 3, 53, 22), installer::kPromptMkt);
  EXPECT_EQ(text_at(title.screen, 4, 53, 24), std::string(24, ' '));
  EXPECT_EQ(title.screen.mark, platform::CursorMark::normal);
  EXPECT_EQ(title.screen.cursor, (platform::Position{4, 53}));

  EXPECT_EQ(question.name, "question");
  EXPECT_EQ(text_at(question.screen, 3, 53, 22), installer::kPromptPcbtext);
  EXPECT_EQ(text_at(question.screen, 4, 53, kPcbtextAnswer.size()), kPcbtextAnswer);
  EXPECT_EQ(question.screen.grid[3][52].attr.byte & 0x0F, 14);
  EXPECT_EQ(question.screen.cursor,
            (platform::Position{4, 53 + static_cast<int>(kPcbtextAnswer.size())}));

  EXPECT_EQ(hook.name, "hook");
  const std::string echo =
      std::string(installer::kEchoPrefix) + "C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext";
  EXPECT_EQ(text_at(hook.screen, 3, 1, echo.size()), echo);

  EXPECT_EQ(success.name, "success");
  EXPECT_EQ(text_at(success.screen, 3, 47, 32), installer::kStatusSuccess);
  EXPECT_EQ(success.screen.grid[2][50].attr.byte & 0x0F, 8);
  EXPECT_EQ(abort.name, "abort");
  EXPECT_EQ(text_at(abort.screen, 3, 47, 32), installer::kStatusAbort);
  EXPECT_EQ(abort.screen.grid[2][50].attr.byte & 0x0F, 12);
  // The abort box stands over the hook screen: the command never ran.
  EXPECT_EQ(text_at(abort.screen, 3, 1, echo.size()), echo);
}

// The committed pictures are those the program draws today.
TEST(Pictures, TheCommittedPicturesMatchTheProgram) {
  for (const auto& [name, screen] : readme_screens()) {
    const std::string path = std::string(IVRA_DOCS_DIR) + "/" + name + ".png";
    const Image drawn = render(screen, debian_font());
    RgbPixels committed;
    ASSERT_NO_THROW(committed = read_png(path)) << path;
    ASSERT_EQ(committed.width, drawn.width) << path;
    ASSERT_EQ(committed.height, drawn.height) << path;
    for (int y = 0; y < drawn.height; ++y) {
      for (int x = 0; x < drawn.width; ++x) {
        ASSERT_EQ(committed.at(x, y), drawn.rgb(x, y))
            << path << " differs from the program's screen at cell row " << y / 16 + 1 << " col "
            << x / 8 + 1 << "; redraw the pictures with: bash scripts/pictures.sh";
      }
    }
  }
}

}  // namespace
}  // namespace ivra::pictures
