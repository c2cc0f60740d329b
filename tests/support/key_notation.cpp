/*
 * Translates between the key notation of the tests and keystrokes, each a character code with a
 * scan code. keys() reads the notation and describe() writes it; both rely on one table of names,
 * built at first use, and on scan_of for plain characters. The table goes both ways: several names
 * may lead to one key, but a key is written with a single name.
 */
#include "support/key_notation.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>

namespace ivra::test {

namespace {

using platform::Keystroke;

constexpr std::uint8_t u8(int v) {
  return static_cast<std::uint8_t>(v);
}

// The scan code of the key that types `c` on a US keyboard, 0 for a byte no
// key types.
std::uint8_t scan_of(std::uint8_t c) {
  // Each pair holds a keyboard row unshifted and shifted, so a character's place in either string
  // gives the same scan code: 'r' and 'R' are at index 3 of the second row, 0x10 + 3 = 0x13.
  static constexpr std::string_view rows[][2] = {
      {"1234567890-=", "!@#$%^&*()_+"},   // scan 0x02..
      {"qwertyuiop[]", "QWERTYUIOP{}"},   // 0x10..
      {"asdfghjkl;'`", "ASDFGHJKL:\"~"},  // 0x1E..
      {"\\zxcvbnm,./", "|ZXCVBNM<>?"},    // 0x2B..
  };
  static constexpr int first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int r = 0; r < 4; ++r)
    for (const auto& row : rows[r]) {
      const auto at = row.find(static_cast<char>(c));
      if (at != std::string_view::npos) return u8(first_scan[r] + static_cast<int>(at));
    }
  return 0;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for a negative char, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Names {
  std::map<std::string, Keystroke> by_name;           // lower-case names
  std::map<std::pair<int, int>, std::string> by_key;  // the first name given to a key

  // emplace keeps the first entry, so the order of the calls in make_names decides what describe()
  // prints: Enter comes before Ret, and {13, 0x1C} is written <Enter>.
  void add(const std::string& name, Keystroke k) {
    by_name.emplace(lower(name), k);
    by_key.emplace(std::pair{int{k.code}, int{k.scan}}, name);
  }
  // For keys that type no character: the code is 0 and the scan code alone tells them apart.
  void ext(const std::string& name, int scan) { add(name, Keystroke{0, u8(scan)}); }
};

Names make_names() {
  Names n;
  n.add("Enter", {13, 0x1C});
  n.add("Ret", {13, 0x1C});
  n.add("Esc", {27, 0x01});
  n.add("BS", {8, 0x0E});
  n.add("Tab", {9, 0x0F});
  n.add("Space", {' ', 0x39});
  // A bare '<' opens a key name, so the character itself needs one. The scan code is the one
  // scan_of gives for it.
  n.add("lt", {'<', 0x33});
  n.add("Break", platform::kBreakKeystroke);
  n.ext("Del", 0x53);
  n.ext("Ins", 0x52);
  n.ext("Home", 0x47);
  n.ext("Up", 0x48);
  n.ext("PgUp", 0x49);
  n.ext("Left", 0x4B);
  n.ext("Right", 0x4D);
  n.ext("End", 0x4F);
  n.ext("Down", 0x50);
  n.ext("PgDn", 0x51);
  for (int i = 1; i <= 10; ++i) {
    // Appended rather than "F" + to_string(i): g++ 12 at -O3 reads that
    // operator+ as an overlapping copy and warns (-Wrestrict) where none is.
    std::string f = "F";
    f += std::to_string(i);
    // Each modifier has a run of ten scan codes, F1 to F10: plain F10 is 0x3B + 9 = 0x44. F11 and
    // F12 lie outside these runs and are listed singly.
    n.ext(f, 0x3B + i - 1);
    n.ext("S-" + f, 0x54 + i - 1);
    n.ext("C-" + f, 0x5E + i - 1);
    n.ext("A-" + f, 0x68 + i - 1);
  }
  n.ext("F11", 0x85);
  n.ext("F12", 0x86);
  n.ext("S-F11", 0x87);
  n.ext("S-F12", 0x88);
  n.ext("C-F11", 0x89);
  n.ext("C-F12", 0x8A);
  n.ext("A-F11", 0x8B);
  n.ext("A-F12", 0x8C);
  n.ext("S-Tab", 0x0F);

  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::uint8_t scan = scan_of(u8(c));
    // Ctrl keeps the low five bits of the letter: 'C' is 0x43 and gives 3. The scan code still
    // separates C-I from Tab, which share code 9.
    n.add(std::string("C-") + c, Keystroke{u8(c & 0x1F), scan});
    n.ext(std::string("A-") + c, scan);
  }
  n.ext("C-2", 0x03);
  n.ext("C-@", 0x03);
  n.add("C-[", {27, 0x1A});
  n.add("C-\\", {28, 0x2B});
  n.add("C-]", {29, 0x1B});
  n.add("C-^", {30, 0x07});
  n.add("C-6", {30, 0x07});
  n.add("C-_", {31, 0x0C});
  n.add("C-Enter", {10, 0x1C});
  n.add("C-BS", {0x7F, 0x0E});
  n.ext("C-PrtSc", 0x72);
  n.ext("C-Left", 0x73);
  n.ext("C-Right", 0x74);
  n.ext("C-End", 0x75);
  n.ext("C-PgDn", 0x76);
  n.ext("C-Home", 0x77);
  n.ext("C-PgUp", 0x84);
  for (int d = 1; d <= 9; ++d) n.ext("A-" + std::to_string(d), 0x78 + d - 1);
  n.ext("A-0", 0x81);
  n.ext("A--", 0x82);
  n.ext("A-=", 0x83);
  // Keys the keyboard reports but that carry no meaning: they are discarded.
  n.ext("A-BS", 0x0E);
  n.ext("A-Enter", 0x1C);
  return n;
}

const Names& names() {
  // Built once and kept until the program ends, so references and iterators into the maps stay
  // valid.
  static const Names n = make_names();
  return n;
}

// <xHH> and <eHH>.
bool parse_hex(std::string_view body, Keystroke& out) {
  // At most two digits, so the value fits a byte. "x1B" gives code 27 with scan 0; "e4B" gives
  // code 0 with scan 0x4B, the same keystroke as <Left>.
  if (body.size() < 2 || body.size() > 3 || (body[0] != 'x' && body[0] != 'e')) return false;
  int value = 0;
  for (char c : body.substr(1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 +
            (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  out = body[0] == 'x' ? Keystroke{u8(value), 0} : Keystroke{0, u8(value)};
  return true;
}

}  // namespace

std::vector<Keystroke> keys(std::string_view notation) {
  std::vector<Keystroke> out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(notation[i]);
    if (c != '<') {
      // A byte missing from the US layout is kept, with scan code 0.
      out.push_back(Keystroke{c, scan_of(c)});
      continue;
    }
    const std::size_t close = notation.find('>', i + 1);
    if (close == std::string_view::npos)
      throw std::invalid_argument("unclosed key name in \"" + std::string(notation) + "\"");
    const std::string_view body = notation.substr(i + 1, close - i - 1);
    const auto& by_name = names().by_name;
    // Names are tried before the hex forms and in any case of letters, whereas the x or e of a hex
    // form must be lower case.
    if (auto it = by_name.find(lower(body)); it != by_name.end()) {
      out.push_back(it->second);
    } else if (Keystroke k; parse_hex(body, k)) {
      out.push_back(k);
    } else {
      throw std::invalid_argument("unknown key <" + std::string(body) + ">");
    }
    // Left on the '>', which the loop's own step then passes.
    i = close;
  }
  return out;
}

std::string describe(const std::vector<Keystroke>& keystrokes) {
  std::string out;
  for (const Keystroke& k : keystrokes) {
    const auto& by_key = names().by_key;
    // Written bare only if keys() would read the same keystroke back. Space and '<' are left to
    // the table, as <Space> and <lt>.
    if (k.code > ' ' && k.code < 0x7F && k.code != '<' && k.scan == scan_of(k.code)) {
      out += static_cast<char>(k.code);
    } else if (auto it = by_key.find({k.code, k.scan}); it != by_key.end()) {
      out += "<" + it->second + ">";
    } else {
      // The hex form carries one of the two numbers: a nonzero code is written without its scan
      // code, and reads back with scan 0.
      char buf[8];
      if (k.code == 0)
        std::snprintf(buf, sizeof buf, "<e%02X>", k.scan);
      else
        std::snprintf(buf, sizeof buf, "<x%02X>", k.code);
      out += buf;
    }
  }
  return out;
}

}  // namespace ivra::test
