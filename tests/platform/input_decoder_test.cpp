#include "platform/posix/input_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keys.hpp"

namespace ivra::platform::posix {
namespace {

using namespace std::string_literals;
using console::KeyEvent;

KeyEvent ext(std::uint8_t scan) {
  return KeyEvent::extended(scan);
}
KeyEvent chr(std::uint8_t code) {
  return KeyEvent::character(code);
}
const KeyEvent kEsc = chr(27);
const KeyEvent kEnter = chr(13);

// Every keystroke the decoder hands out, by its meaning to the console. A
// code-0 keystroke must name a key the console knows: never the break form,
// never a scan the console would silently discard.
std::vector<KeyEvent> drain(InputDecoder& d) {
  std::vector<KeyEvent> out;
  while (auto k = d.take_key()) {
    if (k->code == 0) {
      EXPECT_TRUE(console::is_recognised_scan(k->scan)) << "scan " << int{k->scan};
      out.push_back(ext(k->scan));
    } else {
      out.push_back(chr(k->code));
    }
  }
  return out;
}

std::string show(const std::vector<KeyEvent>& events) {
  std::string s;
  for (const KeyEvent& e : events) {
    s += e.kind == KeyEvent::Kind::extended ? "ext:" : "chr:";
    s += std::to_string(e.code) + " ";
  }
  return s;
}

struct Row {
  std::string name;
  std::string bytes;
  std::vector<KeyEvent> keys;  // after the bytes, and after expiry when the bytes end unfinished
  bool waits = false;          // the bytes end in an unfinished sequence
};

// Each row is fed whole and then byte by byte; both must give the same keys.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // Plain bytes.
      {"letters", "aZ", {chr('a'), chr('Z')}},
      {"Enter Tab Ctrl+C Ctrl+A", "\r\t\x03\x01", {kEnter, chr(9), chr(3), chr(1)}},
      {"Ctrl+2 is NUL", "\0"s, {ext(0x03)}},
      // Cursor keys in every form.
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)}},
      {"Home/End CSI H F", "\x1b[H\x1b[F", {ext(0x47), ext(0x4F)}},
      {"Home/End SS3 H F", "\x1bOH\x1bOF", {ext(0x47), ext(0x4F)}},
      {"Home/End 1~ 4~", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
      {"Home/End rxvt 7~ 8~", "\x1b[7~\x1b[8~", {ext(0x47), ext(0x4F)}},
      {"Ins Del PgUp PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {ext(0x52), ext(0x53), ext(0x49), ext(0x51)}},
      // Function keys.
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
      {"F1-F4 CSI 11~-14~",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
      {"F1-F5 Linux console",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F)}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {ext(0x3F), ext(0x40), ext(0x41), ext(0x42), ext(0x43), ext(0x44), ext(0x85), ext(0x86)}},
      // Modified function keys, xterm-style and their variants.
      {"Shift Alt Ctrl F1-F4 CSI 1;m",
       "\x1b[1;2P\x1b[1;3Q\x1b[1;5S",
       {ext(0x54), ext(0x69), ext(0x61)}},
      {"konsole SS3 m P", "\x1bO2P\x1bO5S", {ext(0x54), ext(0x61)}},
      {"old VTE SS3 1;m P", "\x1bO1;2Q\x1bO1;3R", {ext(0x55), ext(0x6A)}},
      {"kitty F3 CSI 13;m~", "\x1b[13;2~\x1b[13;5~", {ext(0x56), ext(0x60)}},
      {"F5-F12 with m",
       "\x1b[15;2~\x1b[21;5~\x1b[23;2~\x1b[23;3~\x1b[24;5~\x1b[24;3~",
       {ext(0x58), ext(0x67), ext(0x87), ext(0x8B), ext(0x8A), ext(0x8C)}},
      {"Alt wins over Ctrl, Ctrl over Shift",
       "\x1b[1;7P\x1b[1;6P\x1b[21;8~",
       {ext(0x68), ext(0x5E), ext(0x71)}},
      // rxvt.
      {"rxvt Shift+F3-F10 as F13-F20",
       "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~",
       {ext(0x56), ext(0x57), ext(0x58), ext(0x59), ext(0x5A), ext(0x5D)}},
      {"rxvt Shift+F11/F12 $", "\x1b[23$\x1b[24$", {ext(0x87), ext(0x88)}},
      {"rxvt Ctrl+Fn ^",
       "\x1b[11^\x1b[21^\x1b[23^\x1b[24^",
       {ext(0x5E), ext(0x67), ext(0x89), ext(0x8A)}},
      {"rxvt Alt+Fn is ESC + sequence", "\x1b\x1b[11~\x1b\x1b[24~", {ext(0x68), ext(0x8C)}},
      {"rxvt Ctrl+Left/Right SS3 d c", "\x1bOd\x1bOc", {ext(0x73), ext(0x74)}},
      {"rxvt Ctrl+Home End PgUp PgDn",
       "\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
       {ext(0x77), ext(0x75), ext(0x84), ext(0x76)}},
      {"rxvt Shift with cursor keys is the plain key", "\x1b[7$\x1b[c", {ext(0x47), ext(0x4D)}},
      // Ctrl with cursor keys, xterm-style.
      {"xterm Ctrl+Left Right Home End",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
       {ext(0x73), ext(0x74), ext(0x77), ext(0x75)}},
      {"xterm Ctrl+PgUp PgDn", "\x1b[5;5~\x1b[6;5~", {ext(0x84), ext(0x76)}},
      {"Shift+arrow is the arrow", "\x1b[1;2A\x1b[1;6D", {ext(0x48), ext(0x73)}},
      {"Shift+Tab CSI Z and ESC TAB", "\x1b[Z\x1b\t", {ext(0x0F), ext(0x0F)}},
      // Alt with a character.
      {"Alt+letters",
       "\x1bq\x1bP\x1b"
       "a\x1bL\x1bz\x1bm",
       {ext(0x10), ext(0x19), ext(0x1E), ext(0x26), ext(0x2C), ext(0x32)}},
      {"Alt+digits - =",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       {ext(0x78), ext(0x80), ext(0x81), ext(0x82), ext(0x83)}},
      // Keys the console would discard never come out; neither does any
      // byte of a sequence nobody knows.
      {"enhanced-only keys are dropped",
       "\x1b[1;5A\x1b[1;5B\x1b[1;3D\x1b[3;5~\x1b\x1b[A\x1b\x7f\x1b\r\x1b,x",
       {chr('x')}},
      {"unknown sequences dropped whole",
       "\x1b[99~\x1b[1;2;3X\x1b[I\x1b[?1;2$y\x1bOE\x1b[>1;2c\x1b[;5D\x1b[1;9P!",
       {chr('!')}},
      {"keypad in application mode",
       "\x1bOM\x1bOp\x1bOy\x1bOk",
       {kEnter, chr('0'), chr('9'), chr('+')}},
      // UTF-8.
      {"UTF-8 to code page 437",
       "\xc3\xa9\xce\xb1\xe2\x96\x88\xc2\xa0",
       {chr(0x82), chr(0xE0), chr(0xDB), chr(0xFF)}},
      {"no code page 437 byte: dropped", "\xe2\x82\xac\xf0\x9f\x98\x80.", {chr('.')}},
      {"control pictures are not controls", "\xe2\x99\xa5\xe2\x99\xaa\xe2\x8c\x82", {chr(0x7F)}},
      {"invalid UTF-8 dropped, next byte kept",
       "\xc3"
       "A\xff\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80"
       "B",
       {chr('A'), chr('B')}},
      {"Alt with a non-ASCII character dropped", "\x1b\xc3\xa9z", {chr('z')}},
      // Unfinished at the end: settled on expiry.
      {"ESC alone is Esc", "\x1b", {kEsc}, true},
      {"ESC [ alone is Alt+[, nothing", "\x1b[", {}, true},
      {"ESC O alone is Alt+O", "\x1bO", {ext(0x18)}, true},
      {"ESC ESC is two Esc", "\x1b\x1b", {kEsc, kEsc}, true},
      {"three ESC are three Esc", "\x1b\x1b\x1b", {kEsc, kEsc, kEsc}, true},
      {"cut-off sequence dropped", "a\x1b[1;5", {chr('a')}, true},
      {"cut-off Linux F-key dropped", "\x1b[[", {}, true},
      {"cut-off UTF-8 dropped", "\xe2\x96", {}, true},
      // A byte that cannot continue settles what came before it.
      {"Esc then Alt+A",
       "\x1b\x1b"
       "a",
       {kEsc, ext(0x1E)}},
      {"ESC [ then Enter", "\x1b[\r", {kEnter}},
      {"cut-off sequence then Esc", "\x1b[1;\x1b", {kEsc}, true},
      // Bracketed paste: text only, never keys.
      {"paste is text",
       "\x1b[200~a\x1b[Ab\x1b[201~\x1b[A",
       {chr('a'), chr('['), chr('A'), chr('b'), ext(0x48)}},
      {"paste line breaks are one Enter each",
       "\x1b[200~x\r\ny\nz\r\r\n\x1b[201~",
       {chr('x'), kEnter, chr('y'), kEnter, chr('z'), kEnter, kEnter}},
      {"paste keeps tabs, drops controls",
       "\x1b[200~\t\x03\x7f\x08\0\x1bq\x1b\x1b[201~"s,
       {chr(9), chr('q')}},
      {"paste converts UTF-8", "\x1b[200~\xc3\xa9\x1b[201~", {chr(0x82)}},
      {"paste end marker cut off is text",
       "\x1b[200~\x1b[20",
       {chr('['), chr('2'), chr('0')},
       true},
      {"paste end marker outside a paste is dropped", "\x1b[201~k", {chr('k')}},
      // Without a query outstanding, CSI 1;2R is Shift+F3.
      {"Shift+F3 without a query", "\x1b[1;2R", {ext(0x56)}},
      {"stray cursor report dropped", "\x1b[12;40R\x1b[1;1R", {}},
  };
  return table;
}

std::vector<KeyEvent> decode(const Row& row, bool byte_by_byte) {
  InputDecoder d;
  const Millis t0(1000);
  if (byte_by_byte) {
    for (char c : row.bytes) d.feed(std::string_view(&c, 1), t0);
  } else {
    d.feed(row.bytes, t0);
  }
  EXPECT_EQ(d.deadline().has_value(), row.waits);
  if (row.waits) {
    EXPECT_EQ(d.deadline(), t0 + Millis(50));
    d.expire(t0 + Millis(50));
    EXPECT_FALSE(d.deadline().has_value());
  }
  return drain(d);
}

TEST(InputDecoder, KeysFromBytes) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const auto whole = decode(row, false);
    EXPECT_EQ(show(whole), show(row.keys));
    EXPECT_EQ(show(decode(row, true)), show(row.keys)) << "fed byte by byte";
  }
}

TEST(InputDecoder, BackspaceFollowsTheEraseByte) {
  const Keystroke backspace{0x08, 0x0E};
  const Keystroke ctrl_backspace{0x7F, 0x0E};
  struct Case {
    std::uint8_t erase;
    char sent;
    Keystroke expected;
  };
  for (const Case& c : {Case{0x7F, '\x7f', backspace}, Case{0x7F, '\x08', ctrl_backspace},
                        Case{0x08, '\x08', backspace}, Case{0x08, '\x7f', ctrl_backspace},
                        Case{0x00, '\x7f', backspace}}) {
    InputDecoder d(c.erase);
    d.feed(std::string_view(&c.sent, 1), Millis(0));
    EXPECT_EQ(d.take_key(), c.expected) << int{c.erase} << " " << int{c.sent};
  }
}

TEST(InputDecoder, DeadlineRestartsOnEveryByteAndOnlyExpiryEndsIt) {
  InputDecoder d(0x7F, Millis(20));
  d.feed("x\x1b", Millis(100));
  EXPECT_EQ(drain(d), std::vector{chr('x')});  // what is complete is there at once
  EXPECT_EQ(d.deadline(), Millis(120));
  d.expire(Millis(119));
  EXPECT_FALSE(d.has_key());
  d.feed("[", Millis(115));
  d.feed("1;", Millis(130));
  EXPECT_EQ(d.deadline(), Millis(150));
  d.expire(Millis(140));
  d.feed("5D", Millis(145));
  EXPECT_EQ(drain(d), std::vector{ext(0x73)});
  EXPECT_FALSE(d.deadline().has_value());

  d.feed("\x1b", Millis(200));
  d.expire(Millis(220));
  EXPECT_EQ(drain(d), std::vector{kEsc});
  d.expire(Millis(300));  // nothing pending: nothing happens
  EXPECT_FALSE(d.has_key());
}

TEST(InputDecoder, LateBytesStillJoinUntilExpiryIsCalled) {
  // A reader busy elsewhere may hand over the rest of a key long after its
  // start; as long as it did not give up on it, the key is whole.
  InputDecoder d;
  d.feed("\x1b", Millis(0));
  d.feed("[A", Millis(500));
  EXPECT_EQ(drain(d), std::vector{ext(0x48)});
}

TEST(InputDecoder, OverlongSequenceIsDroppedAsItStreamsPast) {
  InputDecoder d;
  d.feed("\x1b[", Millis(0));
  for (int i = 0; i < 100; ++i) d.feed(std::string(50, '1'), Millis(0));
  d.feed("~q", Millis(0));
  EXPECT_EQ(drain(d), std::vector{chr('q')});
  EXPECT_FALSE(d.deadline().has_value());

  // Cut off for good: once expired, digits are typed digits again.
  d.feed("\x1b[" + std::string(500, '2'), Millis(10));
  EXPECT_EQ(d.deadline(), Millis(60));
  d.expire(Millis(60));
  d.feed("3", Millis(70));
  EXPECT_EQ(drain(d), std::vector{chr('3')});
}

TEST(InputDecoder, CursorReportOnlyWhileAQueryIsOutstanding) {
  InputDecoder d;
  d.expect_cursor_report();
  // The reply may come in pieces, between typed keys.
  d.feed("a\x1b[1;", Millis(0));
  d.feed("2Rb", Millis(1));
  EXPECT_EQ(d.take_cursor_report(), (Position{1, 2}));
  EXPECT_FALSE(d.take_cursor_report().has_value());
  d.feed("\x1b[?62;22c", Millis(2));
  EXPECT_TRUE(d.take_attributes_reply());
  EXPECT_FALSE(d.take_attributes_reply());
  // Answered: the same bytes are a key again.
  d.feed("\x1b[1;2R", Millis(3));
  EXPECT_EQ(drain(d), (std::vector{chr('a'), chr('b'), ext(0x56)}));
}

TEST(InputDecoder, AReplyRightBehindALoneEscStaysAReply) {
  for (const char* reply : {"\x1b[1;2R", "\x1b[12;34R"}) {
    InputDecoder d;
    d.expect_cursor_report();
    d.feed("\x1b", Millis(0));
    d.feed(reply, Millis(5));
    d.expire(Millis(100));
    EXPECT_EQ(drain(d), (std::vector{chr(0x1B)})) << reply + 1;
    EXPECT_TRUE(d.take_cursor_report().has_value()) << reply + 1;
  }
  InputDecoder d;
  d.feed("\x1b", Millis(0));
  d.feed("\x1b[?1;2c", Millis(5));
  EXPECT_TRUE(d.take_attributes_reply());
  EXPECT_EQ(drain(d), (std::vector{chr(0x1B)}));
}

TEST(InputDecoder, AttributesReplyEndsTheWaitForAReport) {
  InputDecoder d;
  d.expect_cursor_report();
  d.feed("\x1b[?1;2c\x1b[5;10R", Millis(0));  // a terminal that ignored the query
  EXPECT_TRUE(d.take_attributes_reply());
  EXPECT_FALSE(d.take_cursor_report().has_value());
  EXPECT_FALSE(d.has_key());

  d.expect_cursor_report();
  d.feed("\x1b[60;200R", Millis(1));  // terminals larger than the screen
  EXPECT_EQ(d.take_cursor_report(), (Position{60, 200}));
  EXPECT_FALSE(d.has_key());
}

TEST(InputDecoder, ChunkingNeverChangesTheKeys) {
  // Random bytes from an alphabet rich in sequence material, decoded whole
  // and in random pieces: the keys must be the same, and only known keys
  // come out (drain checks every one).
  const std::string alphabet =
      "\x1b\x1b\x1b[[OO0123;;~$^@ABCDHFPQRSZabcdpqRc?\r\n\t\x7f\x08 "
      "xyz\xc3\xa9\xe2\x96\x88\xf0\x9f";
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(1, 24)(rng);
    for (int i = 0; i < length; ++i) {
      bytes += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    }
    if (round % 4 == 0) bytes.insert(0, "\x1b[200~");
    InputDecoder whole;
    whole.feed(bytes, Millis(0));
    InputDecoder pieces;
    for (std::size_t at = 0; at < bytes.size();) {
      const auto n = std::uniform_int_distribution<std::size_t>(1, 4)(rng);
      pieces.feed(std::string_view(bytes).substr(at, n), Millis(0));
      at += n;
    }
    ASSERT_EQ(whole.deadline(), pieces.deadline()) << round;
    whole.expire(Millis(50));
    pieces.expire(Millis(50));
    ASSERT_EQ(show(drain(whole)), show(drain(pieces))) << round;
  }
}

}  // namespace
}  // namespace ivra::platform::posix
