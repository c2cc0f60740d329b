#include "platform/posix/input_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "support/key_notation.hpp"

namespace ivra::platform::posix {
namespace {

using namespace std::string_literals;

// Every keystroke the decoder hands out, in the key notation. A code-0
// keystroke must name a key the console knows: never the break form, never a
// scan the console would silently discard.
std::string drain(InputDecoder& d) {
  std::vector<Keystroke> out;
  while (auto k = d.take_key()) {
    if (k->code == 0) {
      EXPECT_TRUE(console::is_recognised_scan(k->scan)) << "scan " << int{k->scan};
    }
    out.push_back(*k);
  }
  return test::describe(out);
}

// `notation` as drain() writes it.
std::string keys(std::string_view notation) {
  return test::describe(test::keys(notation));
}

struct Row {
  std::string name;
  std::string bytes;
  std::string keys;    // after the bytes, and after expiry when the bytes end unfinished
  bool waits = false;  // the bytes end in an unfinished sequence
};

// Each row is fed whole and then byte by byte; both must give the same keys.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // Plain bytes.
      {"letters", "aZ", "aZ"},
      {"Enter Tab Ctrl+C Ctrl+A", "\r\t\x03\x01", "<Enter><Tab><C-C><C-A>"},
      {"Ctrl+2 is NUL", "\0"s, "<C-2>"},
      // Cursor keys in every form.
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "<Up><Down><Right><Left>"},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "<Up><Down><Right><Left>"},
      {"Home/End CSI H F", "\x1b[H\x1b[F", "<Home><End>"},
      {"Home/End SS3 H F", "\x1bOH\x1bOF", "<Home><End>"},
      {"Home/End 1~ 4~", "\x1b[1~\x1b[4~", "<Home><End>"},
      {"Home/End rxvt 7~ 8~", "\x1b[7~\x1b[8~", "<Home><End>"},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "<Ins><Del><PgUp><PgDn>"},
      // Function keys.
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "<F1><F2><F3><F4>"},
      {"F1-F4 CSI 11~-14~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "<F1><F2><F3><F4>"},
      {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "<F1><F2><F3><F4><F5>"},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       "<F5><F6><F7><F8><F9><F10><F11><F12>"},
      // Modified function keys, xterm-style and their variants.
      {"Shift Alt Ctrl F1-F4 CSI 1;m", "\x1b[1;2P\x1b[1;3Q\x1b[1;5S", "<S-F1><A-F2><C-F4>"},
      {"konsole SS3 m P", "\x1bO2P\x1bO5S", "<S-F1><C-F4>"},
      {"old VTE SS3 1;m P", "\x1bO1;2Q\x1bO1;3R", "<S-F2><A-F3>"},
      {"kitty F3 CSI 13;m~", "\x1b[13;2~\x1b[13;5~", "<S-F3><C-F3>"},
      {"F5-F12 with m", "\x1b[15;2~\x1b[21;5~\x1b[23;2~\x1b[23;3~\x1b[24;5~\x1b[24;3~",
       "<S-F5><C-F10><S-F11><A-F11><C-F12><A-F12>"},
      {"Alt wins over Ctrl, Ctrl over Shift", "\x1b[1;7P\x1b[1;6P\x1b[21;8~",
       "<A-F1><C-F1><A-F10>"},
      // rxvt.
      {"rxvt Shift+F3-F10 as F13-F20", "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~",
       "<S-F3><S-F4><S-F5><S-F6><S-F7><S-F10>"},
      {"rxvt Shift+F11/F12 $", "\x1b[23$\x1b[24$", "<S-F11><S-F12>"},
      {"rxvt Ctrl+Fn ^", "\x1b[11^\x1b[21^\x1b[23^\x1b[24^", "<C-F1><C-F10><C-F11><C-F12>"},
      {"rxvt Ctrl+Left/Right SS3 d c", "\x1bOd\x1bOc", "<C-Left><C-Right>"},
      {"rxvt Ctrl+Home End PgUp PgDn", "\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
       "<C-Home><C-End><C-PgUp><C-PgDn>"},
      {"rxvt Shift with cursor keys is the plain key", "\x1b[7$\x1b[c", "<Home><Right>"},
      // Ctrl with cursor keys, xterm-style.
      {"xterm Ctrl+Left Right Home End", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
       "<C-Left><C-Right><C-Home><C-End>"},
      {"xterm Ctrl+PgUp PgDn", "\x1b[5;5~\x1b[6;5~", "<C-PgUp><C-PgDn>"},
      {"Shift+arrow is the arrow", "\x1b[1;2A\x1b[1;6D", "<Up><C-Left>"},
      {"Shift+Tab CSI Z and ESC TAB", "\x1b[Z\x1b\t", "<S-Tab><S-Tab>"},
      // st (Debian's stterm) with keypad-application mode off.
      {"st Insert Delete Ctrl+End", "\x1b[4h\x1b[P\x1b[J", "<Ins><Del><C-End>"},
      {"st Shift+Insert Shift+Delete Shift+Home Shift+End", "\x1b[4l\x1b[2K\x1b[2J\x1b[K",
       "<Ins><Del><Home><End>"},
      {"st Ctrl+Insert Ctrl+Delete are enhanced-only", "\x1b[L\x1b[Mx", "x"},
      {"st in keypad-application mode is xterm", "\x1b[2~\x1b[3~\x1b[1;5F\x1bOH\x1b[4~",
       "<Ins><Del><C-End><Home><End>"},
      // Esc with whatever comes right behind it, as tmux and screen send
      // Esc and the next key, and as terminals send Alt: Esc, then the key.
      {"Esc then letters",
       "\x1bq\x1bP\x1b"
       "a\x1bL\x1bz\x1bm",
       "<Esc>q<Esc>P<Esc>a<Esc>L<Esc>z<Esc>m"},
      {"Esc then digits - =",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       "<Esc>1<Esc>9<Esc>0<Esc>-<Esc>="},
      {"Esc then Enter Backspace punctuation", "\x1b\r\x1b\x7f\x1b,\x1b ",
       "<Esc><Enter><Esc><BS><Esc>,<Esc> "},
      {"Esc then a key's sequence", "\x1b\x1b[A\x1b\x1b[3~\x1b\x1bOP\x1b\x1b[11~",
       "<Esc><Up><Esc><Del><Esc><F1><Esc><F1>"},
      {"Esc then a non-ASCII character", "\x1b\xc3\xa9z", "<Esc><x82>z"},
      // Keys the console would discard never come out; neither does any
      // byte of a sequence nobody knows.
      {"enhanced-only keys are dropped", "\x1b[1;5A\x1b[1;5B\x1b[1;3D\x1b[3;5~\x1b[1;3Hx", "x"},
      {"unknown sequences dropped whole",
       "\x1b[99~\x1b[1;2;3X\x1b[I\x1b[?1;2$y\x1bOE\x1b[>1;2c\x1b[;5D\x1b[1;9P\x1b[Q\x1b[1;1R!",
       "!"},
      {"keypad in application mode", "\x1bOM\x1bOp\x1bOy\x1bOk", "<Enter>09+"},
      // The encodings that tell Alt from Esc: the keyboard protocol's
      // CSI code ; mods u and modifyOtherKeys' CSI 27 ; mods ; code ~.
      {"protocol: Alt with letters, digits, - and =",
       "\x1b[97;3u\x1b[65;4u\x1b[122;3u\x1b[49;3u\x1b[48;3u\x1b[45;3u\x1b[61;3u",
       "<A-a><A-a><A-z><A-1><A-0><A--><A-=>"},
      {"protocol: Esc Enter Tab Backspace and text",
       "\x1b[27u\x1b[13u\x1b[9u\x1b[127u\x1b[97u\x1b[97;2u\x1b[233u",
       "<Esc><Enter><Tab><BS>aA<x82>"},
      {"protocol: Ctrl with keys", "\x1b[99;5u\x1b[97;5u\x1b[32;5u\x1b[13;5u\x1b[9;2u\x1b[91;5u",
       "<C-C><C-A><C-2><C-Enter><S-Tab><Esc>"},
      {"protocol: the keypad's own codes", "\x1b[57399u\x1b[57414u\x1b[57417u", "0<Enter><Left>"},
      {"protocol: releases, Super, Ctrl+Alt, Alt+punctuation, its own keys: none",
       "\x1b[97;3:3u\x1b[97;9u\x1b[97;7u\x1b[44;3u\x1b[57441u\x1b[27;3ux", "x"},
      {"modifyOtherKeys",
       "\x1b[27;3;97~\x1b[27;5;97~\x1b[27;2;65~\x1b[27;5;13~\x1b[27;3;50~\x1b[27;7;97~x",
       "<A-a><C-A>A<C-Enter><A-2>x"},
      // UTF-8.
      {"UTF-8 to code page 437", "\xc3\xa9\xce\xb1\xe2\x96\x88\xc2\xa0", "<x82><xE0><xDB><xFF>"},
      {"no code page 437 byte: dropped", "\xe2\x82\xac\xf0\x9f\x98\x80.", "."},
      {"control pictures are not controls", "\xe2\x99\xa5\xe2\x99\xaa\xe2\x8c\x82", "<x7F>"},
      {"invalid UTF-8 dropped, next byte kept",
       "\xc3"
       "A\xff\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80"
       "B",
       "AB"},
      // Unfinished at the end: settled on expiry.
      {"ESC alone is Esc", "\x1b", "<Esc>", true},
      {"ESC [ alone is Esc, [", "\x1b[", "<Esc>[", true},
      {"ESC O alone is Esc, O", "\x1bO", "<Esc>O", true},
      {"ESC ESC is two Esc", "\x1b\x1b", "<Esc><Esc>", true},
      {"ESC ESC [ is two Esc, [", "\x1b\x1b[", "<Esc><Esc>[", true},
      {"three ESC are three Esc", "\x1b\x1b\x1b", "<Esc><Esc><Esc>", true},
      {"cut-off sequence dropped", "a\x1b[1;5", "a", true},
      {"cut-off Linux F-key dropped", "\x1b[[", "", true},
      {"cut-off UTF-8 dropped", "\xe2\x96", "", true},
      // A byte that cannot continue settles what came before it.
      {"Esc Esc a",
       "\x1b\x1b"
       "a",
       "<Esc><Esc>a"},
      {"ESC [ then Enter", "\x1b[\r", "<Esc>[<Enter>"},
      {"cut-off sequence then Esc", "\x1b[1;\x1b", "<Esc>", true},
      // Bracketed paste: text only, never keys.
      {"paste is text", "\x1b[200~a\x1b[Ab\x1b[201~\x1b[A", "a[Ab<Up>"},
      {"paste line breaks are one Enter each", "\x1b[200~x\r\ny\nz\r\r\n\x1b[201~",
       "x<Enter>y<Enter>z<Enter><Enter>"},
      {"paste keeps tabs, drops controls", "\x1b[200~\t\x03\x7f\x08\0\x1bq\x1b\x1b[201~"s,
       "<Tab>q"},
      {"paste converts UTF-8", "\x1b[200~\xc3\xa9\x1b[201~", "<x82>"},
      {"paste end marker cut off is text", "\x1b[200~\x1b[20", "[20", true},
      {"paste end marker outside a paste is dropped", "\x1b[201~k", "k"},
      // Without a query outstanding, CSI 1;2R is Shift+F3.
      {"Shift+F3 without a query", "\x1b[1;2R", "<S-F3>"},
      {"stray cursor report dropped", "\x1b[12;40R\x1b[1;1R", ""},
  };
  return table;
}

std::string decode(const Row& row, bool byte_by_byte) {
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
    EXPECT_EQ(decode(row, false), keys(row.keys));
    EXPECT_EQ(decode(row, true), keys(row.keys)) << "fed byte by byte";
  }
}

// Whichever byte the tty erases with, the Backspace key and Ctrl+H (or
// Ctrl+Backspace, which sends the other byte) both delete.
TEST(InputDecoder, BothBackspaceBytesAreBackspaceWhateverTheEraseByte) {
  for (const int erase : {0x7F, 0x08, 0x00}) {
    for (const char sent : {'\x7f', '\x08'}) {
      InputDecoder d(static_cast<std::uint8_t>(erase));
      d.feed(std::string_view(&sent, 1), Millis(0));
      EXPECT_EQ(drain(d), keys("<BS>")) << erase << " " << int{sent};
    }
  }
}

// A character code page 437 has no code for gives no keystroke, but is
// counted, so that the keyboard can refuse it audibly; pasted ones too.
TEST(InputDecoder, CharactersWithoutACodeAreCountedAsRefused) {
  InputDecoder d;
  d.feed(
      "\xe2\x82\xac"
      "a"
      "\xf0\x9f\x98",
      Millis(0));
  d.feed("\x80\x1b[200~\xe2\x82\xac\x1b[201~\xc3\xa9", Millis(1));
  EXPECT_EQ(d.take_refused(), 3);
  EXPECT_EQ(d.take_refused(), 0);
  EXPECT_EQ(d.take_key()->code, 'a');
  EXPECT_EQ(d.take_key()->code, 0x82);  // é
  EXPECT_FALSE(d.has_key());
}

TEST(InputDecoder, DeadlineRestartsOnEveryByteAndOnlyExpiryEndsIt) {
  InputDecoder d(0x7F, Millis(20));
  d.feed("x\x1b", Millis(100));
  EXPECT_EQ(drain(d), "x");  // what is complete is there at once
  EXPECT_EQ(d.deadline(), Millis(120));
  d.expire(Millis(119));
  EXPECT_FALSE(d.has_key());
  d.feed("[", Millis(115));
  d.feed("1;", Millis(130));
  EXPECT_EQ(d.deadline(), Millis(150));
  d.expire(Millis(140));
  d.feed("5D", Millis(145));
  EXPECT_EQ(drain(d), keys("<C-Left>"));
  EXPECT_FALSE(d.deadline().has_value());

  d.feed("\x1b", Millis(200));
  d.expire(Millis(220));
  EXPECT_EQ(drain(d), keys("<Esc>"));
  d.expire(Millis(300));  // nothing pending: nothing happens
  EXPECT_FALSE(d.has_key());
}

TEST(InputDecoder, LateBytesStillJoinUntilExpiryIsCalled) {
  // A reader busy elsewhere may hand over the rest of a key long after its
  // start; as long as it did not give up on it, the key is whole.
  InputDecoder d;
  d.feed("\x1b", Millis(0));
  d.feed("[A", Millis(500));
  EXPECT_EQ(drain(d), keys("<Up>"));
}

TEST(InputDecoder, OverlongSequenceIsDroppedAsItStreamsPast) {
  InputDecoder d;
  d.feed("\x1b[", Millis(0));
  for (int i = 0; i < 100; ++i) d.feed(std::string(50, '1'), Millis(0));
  d.feed("~q", Millis(0));
  EXPECT_EQ(drain(d), "q");
  EXPECT_FALSE(d.deadline().has_value());

  // Cut off for good: once expired, digits are typed digits again.
  d.feed("\x1b[" + std::string(500, '2'), Millis(10));
  EXPECT_EQ(d.deadline(), Millis(60));
  d.expire(Millis(60));
  d.feed("3", Millis(70));
  EXPECT_EQ(drain(d), "3");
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
  EXPECT_EQ(drain(d), keys("ab<S-F3>"));
}

TEST(InputDecoder, AReplyRightBehindALoneEscStaysAReply) {
  for (const char* reply : {"\x1b[1;2R", "\x1b[12;34R"}) {
    InputDecoder d;
    d.expect_cursor_report();
    d.feed("\x1b", Millis(0));
    d.feed(reply, Millis(5));
    d.expire(Millis(100));
    EXPECT_EQ(drain(d), keys("<Esc>")) << reply + 1;
    EXPECT_TRUE(d.take_cursor_report().has_value()) << reply + 1;
  }
  InputDecoder d;
  d.feed("\x1b", Millis(0));
  d.feed("\x1b[?1;2c", Millis(5));
  EXPECT_TRUE(d.take_attributes_reply());
  EXPECT_EQ(drain(d), keys("<Esc>"));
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

// Every query goes out with a device-attributes request behind it; the
// replies to the query come ahead of that one's reply, in order.
TEST(InputDecoder, SentinelsAreCountedAndTheReportWaitsForItsOwn) {
  InputDecoder d;
  d.expect_sentinel();  // a colour query first
  d.expect_cursor_report();
  d.expect_sentinel();
  EXPECT_EQ(d.outstanding(), 2);
  d.feed("\x1b[?62;22c", Millis(0));  // the colour query's sentinel
  EXPECT_EQ(d.outstanding(), 1);
  d.feed("\x1b[3;7R\x1b[?62;22c", Millis(1));  // still a report, not Shift+F3
  EXPECT_EQ(d.take_cursor_report(), (Position{3, 7}));
  EXPECT_EQ(d.outstanding(), 0);
  EXPECT_TRUE(d.answered_any());
  // A stray reply with nothing outstanding is no key and no negative count.
  d.feed("\x1b[?1;2c", Millis(2));
  EXPECT_EQ(d.outstanding(), 0);
  EXPECT_FALSE(d.has_key());
}

// XTGETTCAP and DECRQSS answer with device control strings; while a query
// is outstanding they are replies, whole or in pieces, and never keys.
TEST(InputDecoder, DeviceControlStringsAreRepliesWhileAQueryIsOutstanding) {
  const std::vector<std::pair<std::string, std::string>> replies = {
      {"\x1bP1+r524742=382F382F38\x1b\\", "1+r524742=382F382F38"},
      {"\x1bP0+r\x1b\\", "0+r"},
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", "1$r0;38:2::1:2:3m"},
      {"\x1bP>|xterm(379)\x1b\\", ">|xterm(379)"},
  };
  for (const bool byte_by_byte : {false, true}) {
    InputDecoder d;
    d.expect_sentinel();
    std::string all = "a";
    for (const auto& [bytes, body] : replies) all += bytes;
    all += "b\x1b[?1;2c";
    if (byte_by_byte) {
      for (char c : all) d.feed(std::string_view(&c, 1), Millis(0));
    } else {
      d.feed(all, Millis(0));
    }
    for (const auto& [bytes, body] : replies) EXPECT_EQ(d.take_string_reply(), body);
    EXPECT_FALSE(d.take_string_reply().has_value());
    EXPECT_EQ(drain(d), "ab");
    EXPECT_EQ(d.outstanding(), 0);
  }
  // One cut short by a key's sequence, or cancelled by CAN, is dropped and
  // the key kept; an overlong one is dropped up to its terminator; a
  // cut-off one is dropped at the deadline; none leaves text behind.
  InputDecoder d;
  d.expect_sentinel();
  d.feed("\x1bP1+r52\x1b[A\x1bP1$r0m\x18z", Millis(0));
  EXPECT_EQ(drain(d), keys("<Up>z"));
  d.feed("\x1bP1+r" + std::string(1000, '4') + "\x1b\\x", Millis(0));
  d.feed("\x1bP1+r52", Millis(1));
  d.expire(Millis(51));
  d.feed("y", Millis(60));
  EXPECT_FALSE(d.take_string_reply().has_value());
  EXPECT_EQ(drain(d), "xy");
}

// Colour queries are answered with operating system commands (ended with
// ST or BEL), mode and keyboard queries with control sequences that carry a
// private marker: replies while the sentinel is out, never keys.
TEST(InputDecoder, ColourModeAndKeyboardRepliesAreNeverKeys) {
  const std::vector<TerminalReply> replies = {
      {TerminalReply::Kind::osc, "4;1;rgb:cdcd/0000/0000"},
      {TerminalReply::Kind::osc, "10;rgb:0000/0000/0000"},
      {TerminalReply::Kind::csi, "?1036;1$y"},
      {TerminalReply::Kind::dcs, "1$r2 q"},
      {TerminalReply::Kind::csi, "?0u"},
      {TerminalReply::Kind::csi, ">4;2m"},
  };
  InputDecoder d;
  d.expect_sentinel();
  d.feed(
      "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\a\x1b]10;rgb:0000/0000/0000\a\x1b[?1036;1$y"
      "\x1bP1$r2 q\x1b\\\x1b[?0u\x1b[>4;2mb\x1b[?1;2c",
      Millis(0));
  for (const TerminalReply& reply : replies) EXPECT_EQ(d.take_reply(), reply);
  EXPECT_FALSE(d.take_reply().has_value());
  EXPECT_EQ(drain(d), "ab");
  // With nothing asked, ESC ] is Esc and what follows it.
  d.feed("\x1b]4", Millis(1));
  EXPECT_EQ(drain(d), keys("<Esc>]4"));
}

// rxvt's Shift+F1 and Shift+F2 are what xterm sends for F11 and F12.
TEST(InputDecoder, RxvtShiftedFunctionKeysByTerm) {
  InputDecoder rxvt;
  rxvt.set_rxvt_keys(true);
  rxvt.feed("\x1b[23~\x1b[24~\x1b[25~\x1b[34~\x1b[23$", Millis(0));
  EXPECT_EQ(drain(rxvt), keys("<S-F1><S-F2><S-F3><S-F10><S-F11>"));
  InputDecoder xterm;
  xterm.feed("\x1b[23~\x1b[24~", Millis(0));
  EXPECT_EQ(drain(xterm), keys("<F11><F12>"));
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
    ASSERT_EQ(drain(whole), drain(pieces)) << round;
  }
}

}  // namespace
}  // namespace ivra::platform::posix
