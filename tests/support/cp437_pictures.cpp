#include "support/cp437_pictures.hpp"

#include <string_view>

namespace ivra::test {

namespace {

// Sixteen bytes a row, as a code page chart shows them. Byte 0 shows
// blank, and 0xFF is the no-break space.
constexpr std::u32string_view kPictures =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 10
    U" !\"#$%&'()*+,-./"       // 20
    U"0123456789:;<=>?"        // 30
    U"@ABCDEFGHIJKLMNO"        // 40
    U"PQRSTUVWXYZ[\\]^_"       // 50
    U"`abcdefghijklmno"        // 60
    U"pqrstuvwxyz{|}~⌂"        // 70
    U"ÇüéâäàåçêëèïîìÄÅ"        // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"        // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"        // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // F0
static_assert(kPictures.size() == 256);

}  // namespace

char32_t picture_of(std::uint8_t byte) {
  return kPictures[byte];
}

}  // namespace ivra::test
