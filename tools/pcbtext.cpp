/*
 * Holds a PCBTEXT file in memory as one string of 80-byte records and changes single records in
 * place. Both ways in, parse and blank, yield a whole number of records and at least the header,
 * and the arithmetic elsewhere relies on that. Writers check the record number and the text before
 * they touch the string, and overwrite equal lengths, so no record ever shifts.
 */
#include "tools/pcbtext.hpp"

#include <algorithm>

#include "tools/tool_error.hpp"

namespace ivra::tools {

std::string_view strip_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

namespace {
std::string not_pcbtext(std::string_view name) {
  return std::string(name) + " is not a PCBTEXT file: ";
}
}  // namespace

void PcbText::check_size(std::uintmax_t size, std::string_view name) {
  // Zero passes the remainder test below, so it needs its own: with no header, last_record() would
  // compute 0 - 1 and wrap to a huge number.
  if (size == 0) throw ToolError(not_pcbtext(name) + "it is empty");
  if (size % kRecordSize != 0) {
    throw ToolError(not_pcbtext(name) + "its size is not a whole number of 80-byte entries");
  }
}

void PcbText::check_header(std::string_view first_record, std::string_view name) {
  // substr throws std::out_of_range for a start past the end, so the start is capped: an empty
  // record then yields an empty mark and the ToolError below.
  if (first_record.substr(std::min<std::size_t>(1, first_record.size()), kHeaderMark.size()) !=
      kHeaderMark) {
    throw ToolError(not_pcbtext(name) + "its first entry is not a PCBTEXT header");
  }
}

PcbText PcbText::parse(std::string bytes, std::string_view name) {
  check_size(bytes.size(), name);
  check_header(std::string_view(bytes).substr(0, kRecordSize), name);
  return PcbText(std::move(bytes));
}

PcbText PcbText::blank(std::string_view header_text, std::size_t count, char colour) {
  // One record more than `count`, for the header: a count of 2 makes 240 bytes, records 0 to 2.
  PcbText file(std::string((count + 1) * kRecordSize, ' '));
  for (std::size_t record = 0; record <= count; ++record) file.set_colour(record, colour);
  std::string_view header = header_text.substr(0, kTextSize);
  file.bytes_.replace(1, header.size(), header);
  return file;
}

std::string_view PcbText::text(std::size_t record) const {
  // The result points into bytes_, so it must not outlive this object.
  return strip_trailing_blanks(
      std::string_view(bytes_).substr(record * kRecordSize + 1, kTextSize));
}

void PcbText::check_record(std::size_t record) const {
  if (record < 1 || record > last_record()) {
    throw ToolError("Entry " + std::to_string(record) + " is out of range: the file has " +
                    (last_record() == 0 ? std::string("no entries after its header")
                                        : "entries 1 to " + std::to_string(last_record())));
  }
}

namespace {
std::string_view fitting_text(std::string_view text) {
  // Blanks go before the length is measured: 79 letters and 3 blanks fit, 80 letters do not.
  text = strip_trailing_blanks(text);
  if (text.size() > kTextSize) {
    throw ToolError("The text is " + std::to_string(text.size()) +
                    " bytes long; an entry holds at most 79");
  }
  return text;
}
}  // namespace

void PcbText::set_text(std::size_t record, std::string_view text) {
  check_record(record);
  text = fitting_text(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, code page 437 bytes from 128 up are negative and would be refused as
    // control bytes without this cast.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32) {
      throw ToolError("The text holds control byte " + std::to_string(byte) + " at position " +
                      std::to_string(i + 1) + "; an entry holds printable text only");
    }
  }
  std::string padded(text);
  padded.resize(kTextSize, ' ');
  bytes_.replace(record * kRecordSize + 1, kTextSize, padded);
}

// Leaves out set_text's control byte check, since a restored record must equal the kept one even
// if it holds such bytes.
void PcbText::set_kept_record(std::size_t record, char colour, std::string_view text) {
  check_record(record);
  std::string padded(fitting_text(text));
  padded.resize(kTextSize, ' ');
  bytes_.replace(record * kRecordSize + 1, kTextSize, padded);
  set_colour(record, colour);
}

void PcbText::set_colour(std::size_t record, char colour) {
  bytes_[record * kRecordSize] = colour;
}

}  // namespace ivra::tools
