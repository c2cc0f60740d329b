#pragma once
// Every escape sequence the program sends a terminal, in one list. They are
// ECMA-48 and DEC private modes that xterm, the Linux console and the common
// emulators share; nothing here depends on terminfo. The renderer writes the
// screen with them, the session takes the terminal over and asks it where
// its cursor is, and the signal handlers send a hand-back the session put
// together from them beforehand. Plain controls go out as themselves: BEL
// for a bell, CR, LF (which scrolls the region at its foot) and BS for the
// cheapest moves.

#include <string_view>

namespace ivra::platform::posix::seq {

// Control Sequence Introducer, ESC [, which starts the sequences below that
// carry numbers. A parameter left out is its default (1 for a count, 1 for
// a row or a column), which is how the renderer writes them when it can.
inline constexpr std::string_view kCsi = "\x1b[";
// Finals of CSI n X: cursor up, down, right and left by n (never past a
// margin, never scrolling).
inline constexpr char kCursorUp = 'A';
inline constexpr char kCursorDown = 'B';
inline constexpr char kCursorRight = 'C';
inline constexpr char kCursorLeft = 'D';
// Final of CSI row ; col H: the cursor to a place on the whole screen.
inline constexpr char kCursorTo = 'H';
// Final of CSI p ; ... m: the colours (SGR). 0 resets, 5 blinks, 30-37 and
// 90-97 or 38;2;r;g;b set the foreground, 40-47 or 48;2;r;g;b the background.
inline constexpr char kSgr = 'm';
inline constexpr std::string_view kSgrReset = "\x1b[0m";

// The drawing modes of a run, and their reset: no autowrap (a write in
// column 80 stays there), and rows 1-24 as the scroll region, so that a line
// feed on row 24 scrolls the text window and leaves row 25 alone. Setting or
// resetting the region homes the cursor.
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kWindowRegion = "\x1b[1;24r";
inline constexpr std::string_view kRegionReset = "\x1b[r";

// The cursor hidden while the screen is drawn, and shown again.
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
// The cursor's shape (DECSCUSR): an underline normally, a block in insert
// mode, and the user's own shape on the way out.
inline constexpr std::string_view kShapeUnderline = "\x1b[4 q";
inline constexpr std::string_view kShapeBlock = "\x1b[2 q";
inline constexpr std::string_view kShapeDefault = "\x1b[0 q";
// The same on the Linux console, which has its own: an underscore, the
// lower half of the cell, and its default.
inline constexpr std::string_view kLinuxShapeUnderline = "\x1b[?2c";
inline constexpr std::string_view kLinuxShapeHalf = "\x1b[?4c";
inline constexpr std::string_view kLinuxShapeDefault = "\x1b[?0c";

// Erasing: the whole screen (the cursor stays), from the cursor to the end
// of its row, and from the cursor to the end of the screen.
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kEraseToRowEnd = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";
// The cursor to row 1, column 1.
inline constexpr std::string_view kHome = "\x1b[H";

// Alt as an ESC prefix rather than the eighth bit (xterm's 1036, which only
// xterm and those that call themselves xterm know), and pasted text
// bracketed by CSI 200~ / CSI 201~ (2004), so that a paste is never taken
// for keys. input_modes_on()/off() in terminal_kind.hpp pick those that
// mean something to the terminal at hand.
inline constexpr std::string_view kAltEscapeOn = "\x1b[?1036h";
inline constexpr std::string_view kAltEscapeOff = "\x1b[?1036l";
inline constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

// Asking before changing. DECRQM (CSI ? n $ p, answered CSI ? n ; v $ y,
// v 1 set, 2 reset) for each private mode the run changes; DECRQSS of the
// cursor's style (answered DCS 1 $ r n SP q ST); the keyboard protocol's
// flags (CSI ? u, answered CSI ? flags u where the protocol is known); the
// terminal's name and version (XTVERSION, answered DCS > | name ST).
inline constexpr std::string_view kAskModePrefix = "\x1b[?";
inline constexpr std::string_view kAskModeSuffix = "$p";
inline constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\";
inline constexpr std::string_view kAskKeyboardFlags = "\x1b[?u";
inline constexpr std::string_view kAskVersion = "\x1b[>0q";
// The private modes the run changes, by number.
inline constexpr int kModeCursorShown = 25;
inline constexpr int kModeAutowrap = 7;
inline constexpr int kModeAltEscape = 1036;
inline constexpr int kModeBracketedPaste = 2004;

// Keys that tell Alt from Esc: the keyboard protocol's disambiguation
// pushed on its stack and popped again, and xterm's modifyOtherKeys at
// level 2 (tmux takes the same request for its extended keys), reset to
// what the terminal was configured with.
inline constexpr std::string_view kKeyboardPush = "\x1b[>1u";
inline constexpr std::string_view kKeyboardPop = "\x1b[<u";
inline constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
inline constexpr std::string_view kModifyOtherKeysReset = "\x1b[>4m";

// The palette. OSC 4 ; n ; colour ST sets entry n (several pairs may go in
// one), OSC 4 ; n ; ? ST asks for it (answered OSC 4 ; n ; rgb:rrrr/gggg/bbbb),
// OSC 104 ST gives every entry back to the terminal's own. The Linux console
// has ESC ] P n rrggbb (n one hex digit) and ESC ] R for the same.
inline constexpr std::string_view kOsc = "\x1b]";
inline constexpr std::string_view kSt = "\x1b\\";
inline constexpr std::string_view kPaletteReset = "\x1b]104\x1b\\";
inline constexpr std::string_view kLinuxPaletteSet = "\x1b]P";
inline constexpr std::string_view kLinuxPaletteReset = "\x1b]R";
// The cursor's colour: asked for beside the default foreground (OSC 12 and
// OSC 10 with "?"), set with OSC 12 ; colour ST, given back with OSC 112 ST.
inline constexpr std::string_view kAskForegroundAndCursorColour = "\x1b]10;?\x1b\\\x1b]12;?\x1b\\";
inline constexpr std::string_view kCursorColourReset = "\x1b]112\x1b\\";

// Erasing n characters from the cursor on (CSI n X; the cursor stays, and
// the cells take the current background), and repeating the last character
// written n more times (CSI n b).
inline constexpr char kEraseCharacters = 'X';
inline constexpr char kRepeatLast = 'b';

// Where is the cursor? (CSI 6 n, answered CSI row ; col R.)
inline constexpr std::string_view kAskCursor = "\x1b[6n";
// Does the terminal draw 24-bit colour as sent? Two ways of asking, for
// the terminals that answer one or the other: XTGETTCAP of the "RGB"
// capability (DCS + q, the name in hex, ST; DCS 1 + r 524742 ... ST when
// it has it), and DECRQSS of the SGR state just after a 24-bit background
// was set (DCS $ q m ST; DCS 1 $ r ... 48:2::1:2:3 m ST where it kept the
// colour). The SGR state is reset after the question.
inline constexpr std::string_view kAskRgbCapability = "\x1bP+q524742\x1b\\";
inline constexpr std::string_view kAskSgrAfterRgb = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// The primary device attributes (CSI c, answered CSI ? ... c), which every
// terminal answers: sent behind every query, its reply ends the wait for
// the replies to what was asked before it.
inline constexpr std::string_view kAskAttributes = "\x1b[c";

}  // namespace ivra::platform::posix::seq
