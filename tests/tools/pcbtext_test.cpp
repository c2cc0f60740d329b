/*
 * Checks reading, editing, listing and displaying of PCBTEXT data in memory, with no file on disk.
 * Most tests parse the same four-record image, change it through set_text, then compare whole byte
 * strings, so a stray change in a neighbouring record also fails. A refused edit must throw
 * ToolError and leave the bytes as they were.
 */
#include "tools/pcbtext.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/listing.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// One colour byte, then text padded with blanks to the record size. The resize also cuts, so text
// over 79 bytes would be shortened silently.
std::string record(char colour, const std::string& text) {
  std::string bytes(1, colour);
  bytes += text;
  bytes.resize(kRecordSize, ' ');
  return bytes;
}

// Record 0 is the header, so these four records give a last_record of 3. The blanks after "third"
// merge into the padding, which is why text(3) reads back without them.
std::string small_file() {
  return record('0', "PCBoard version test") + record('7', "first") + record('2', "second") +
         record('4', "third   ");
}

TEST(PcbTextTest, ReadsRecordsColourAndText) {
  PcbText file = PcbText::parse(small_file(), "F");
  EXPECT_EQ(file.last_record(), 3u);
  EXPECT_EQ(file.colour(2), '2');
  EXPECT_EQ(file.text(2), "second");
  EXPECT_EQ(file.text(3), "third");
  EXPECT_EQ(file.text(0), "PCBoard version test");
}

TEST(PcbTextTest, RefusesWhatIsNotAPcbTextFile) {
  const std::string cases[] = {
      "",
      small_file() + "x",
      small_file().substr(0, 79),
      record('0', "PCBOARD VERSION") + record('7', "x"),
      record('0', " PCBoard version") + record('7', "x"),
      record('0', "Some other file") + record('7', "x"),
      "PCBoard version" + std::string(65, ' '),  // header text at byte 0, not 1
  };
  for (const std::string& bytes : cases) {
    EXPECT_THROW(PcbText::parse(bytes, "F"), ToolError) << bytes.size();
  }
  // A header with no records after it is still a valid file.
  EXPECT_NO_THROW(PcbText::parse(record('0', "PCBoard version"), "F"));
}

TEST(PcbTextTest, SetTextKeepsColourPadsAndTouchesOneRecord) {
  PcbText file = PcbText::parse(small_file(), "F");
  file.set_text(2, "!C:\\PPE\\ivra.ppe   ");
  std::string expected = small_file();
  expected.replace(2 * kRecordSize, kRecordSize, record('2', "!C:\\PPE\\ivra.ppe"));
  EXPECT_EQ(file.bytes(), expected);

  // Empty text blanks all 79 text bytes but leaves the colour byte '4'.
  file.set_text(3, "");
  EXPECT_EQ(file.bytes().substr(3 * kRecordSize), record('4', ""));
}

TEST(PcbTextTest, TextUpTo79BytesFitsAndLongerIsRefusedUntouched) {
  struct Case {
    std::string text;
    bool fits;
  };
  std::string cp437_79(79, '\xDB');
  cp437_79[0] = '\xB0';
  const Case cases[] = {
      {cp437_79, true},
      {std::string(79, 'x'), true},
      {std::string(79, 'x') + "     ", true},  // trailing blanks are padding
      {std::string(80, 'x'), false},
      {std::string(79, 'x') + " y", false},
      {std::string(200, 'x'), false},
  };
  // Only trailing blanks may be dropped: 79 x's and five blanks fit, while 79 x's, a blank and a y
  // make 81 bytes that cannot be trimmed.
  for (const Case& c : cases) {
    PcbText file = PcbText::parse(small_file(), "F");
    if (c.fits) {
      file.set_text(1, c.text);
      EXPECT_EQ(file.bytes().substr(kRecordSize + 1, kTextSize), c.text.substr(0, kTextSize));
    } else {
      EXPECT_THROW(file.set_text(1, c.text), ToolError) << c.text.size();
      EXPECT_EQ(file.bytes(), small_file());
    }
  }
}

TEST(PcbTextTest, RecordOutOfRangeIsRefusedUntouched) {
  // 0 is the header, which set_text must not overwrite, and 4 is the first number past the end.
  for (std::size_t number : {std::size_t{0}, std::size_t{4}, std::size_t{1000000}}) {
    PcbText file = PcbText::parse(small_file(), "F");
    EXPECT_THROW(file.set_text(number, "x"), ToolError) << number;
    EXPECT_EQ(file.bytes(), small_file());
  }
  PcbText header_only = PcbText::parse(record('0', "PCBoard version"), "F");
  EXPECT_THROW(header_only.set_text(1, "x"), ToolError);
}

TEST(ListingTest, OneLinePerRecordWithNumberColourAndText) {
  PcbText file = PcbText::parse(small_file(), "F");
  file.set_text(3, "");
  EXPECT_EQ(listing(file),
            "    0 0 PCBoard version test\r\n"
            "    1 7 first\r\n"
            "    2 2 second\r\n"
            "    3 4\r\n");
}

// What a terminal is given of a record: code page 437 as its pictures,
// control bytes as pictures too, so that nothing in a record can act on the
// terminal.
TEST(PcbTextTest, TerminalTextShowsEveryByteAsItsPicture) {
  EXPECT_EQ(terminal_text("plain text"), "plain text");
  EXPECT_EQ(terminal_text("F\x83T\x83L \xDB\xB0"), "F\u00E2T\u00E2L \u2588\u2591");
  EXPECT_EQ(terminal_text("\x1b[2J\x07\r\n"), "\u2190[2J\u2022\u266A\u25D9");
  // The length is given because a plain literal would end at the NUL.
  EXPECT_EQ(terminal_text(std::string("a\0b", 3)), "a\u2400b");
  EXPECT_EQ(terminal_text("\x7f"), "\u2302");
}

}  // namespace
}  // namespace ivra::tools
