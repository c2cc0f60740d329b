/*
 * Builds the listing from one line per record with the text's bytes unchanged; terminal_text() is
 * a separate conversion that listing() does not apply.
 */
#include "tools/listing.hpp"

#include <cstdint>

#include "platform/posix/cp437.hpp"

namespace ivra::tools {

std::string listing_line(const PcbText& file, std::size_t record) {
  std::string number = std::to_string(record);
  // The size is tested first because the unsigned subtraction would wrap: record 42 gets three
  // blanks, 123456 none.
  std::string line(number.size() < 5 ? 5 - number.size() : 0, ' ');
  line += number;
  line += ' ';
  line += file.colour(record);
  if (!file.text(record).empty()) {
    line += ' ';
    line += file.text(record);
  }
  return line;
}

std::string terminal_text(std::string_view text) {
  std::string shown;
  for (char c : text) {
    // A plain char may be negative above 127, which would upset the range test.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0) {
      shown += "\u2400";
    } else if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      shown += platform::posix::cp437_utf8(byte);
    }
  }
  return shown;
}

std::string listing(const PcbText& file) {
  std::string text;
  for (std::size_t record = 0; record <= file.last_record(); ++record) {
    text += listing_line(file, record);
    text += "\r\n";
  }
  return text;
}

}  // namespace ivra::tools
