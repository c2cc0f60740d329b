#pragma once
// The board's PCBTEXT file: records of 80 bytes, record N at byte N x 80.
// Byte 0 of a record is its colour as an ASCII digit, bytes 1 to 79 its text
// in code page 437, padded with blanks. Record 0 is a header whose text
// begins "PCBoard version".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ivra::tools {

inline constexpr std::size_t kRecordSize = 80;
inline constexpr std::size_t kTextSize = kRecordSize - 1;
inline constexpr std::string_view kHeaderMark = "PCBoard version";

class PcbText {
 public:
  // Throws ToolError, naming `name`, when `bytes` are not a PCBTEXT file.
  static PcbText parse(std::string bytes, std::string_view name);
  // The checks of parse that need no more than the file's size and its first
  // record, so that a file is refused before it is read.
  static void check_size(std::uintmax_t size, std::string_view name);
  static void check_header(std::string_view first_record, std::string_view name);

  // A new file: the header text and `count` records after it, all blank in
  // colour `colour`.
  static PcbText blank(std::string_view header_text, std::size_t count, char colour);

  std::size_t last_record() const { return bytes_.size() / kRecordSize - 1; }
  char colour(std::size_t record) const { return bytes_[record * kRecordSize]; }
  // The text without its trailing blanks.
  std::string_view text(std::size_t record) const;

  // Sets the text of `record` (1 to last_record()), keeping its colour;
  // trailing blanks are padding and are dropped first. Throws ToolError,
  // changing nothing, for a record out of range, a text longer than 79 or
  // one holding a control byte (below 32): it would break the record's line
  // in a listing and reach a terminal as a control sequence.
  void set_text(std::size_t record, std::string_view text);
  void set_colour(std::size_t record, char colour);
  // Throws ToolError for a record out of range (1 to last_record()).
  void check_record(std::size_t record) const;
  // Sets a record as a backup kept it: its colour and its text byte for
  // byte, whatever bytes it holds. Throws ToolError as set_text does for the
  // range and the length.
  void set_kept_record(std::size_t record, char colour, std::string_view text);

  const std::string& bytes() const { return bytes_; }

 private:
  explicit PcbText(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// The text without its trailing blanks.
std::string_view strip_trailing_blanks(std::string_view text);

}  // namespace ivra::tools
