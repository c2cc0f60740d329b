#include "tools/pcbtext.hpp"

#include "tools/tool_error.hpp"

namespace ivra::tools {

std::string_view strip_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

PcbText PcbText::parse(std::string bytes, std::string_view name) {
  std::string prefix = std::string(name) + " is not a PCBTEXT file: ";
  if (bytes.empty()) throw ToolError(prefix + "it is empty");
  if (bytes.size() % kRecordSize != 0) {
    throw ToolError(prefix + "its size is not a whole number of 80-byte records");
  }
  if (std::string_view(bytes).substr(1, kHeaderMark.size()) != kHeaderMark) {
    throw ToolError(prefix + "its first record is not a PCBTEXT header");
  }
  return PcbText(std::move(bytes));
}

PcbText PcbText::blank(std::string_view header_text, std::size_t count, char colour) {
  PcbText file(std::string((count + 1) * kRecordSize, ' '));
  for (std::size_t record = 0; record <= count; ++record) file.set_colour(record, colour);
  std::string_view header = header_text.substr(0, kTextSize);
  file.bytes_.replace(1, header.size(), header);
  return file;
}

std::string_view PcbText::text(std::size_t record) const {
  return strip_trailing_blanks(
      std::string_view(bytes_).substr(record * kRecordSize + 1, kTextSize));
}

void PcbText::set_text(std::size_t record, std::string_view text) {
  if (record < 1 || record > last_record()) {
    throw ToolError("Record " + std::to_string(record) + " is out of range: the file has " +
                    (last_record() == 0 ? std::string("no records after its header")
                                        : "records 1 to " + std::to_string(last_record())));
  }
  text = strip_trailing_blanks(text);
  if (text.size() > kTextSize) {
    throw ToolError("The text is " + std::to_string(text.size()) +
                    " bytes long; a record holds at most 79");
  }
  std::string padded(text);
  padded.resize(kTextSize, ' ');
  bytes_.replace(record * kRecordSize + 1, kTextSize, padded);
}

void PcbText::set_colour(std::size_t record, char colour) {
  bytes_[record * kRecordSize] = colour;
}

}  // namespace ivra::tools
