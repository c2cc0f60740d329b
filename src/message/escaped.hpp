#pragma once
// Outside text (an option's value, a file name, a record number as typed, a
// variable's value) as the programs' messages show it: whatever it holds,
// nothing of it acts on the terminal the message is read on, and every byte
// of it can be seen.
//
//   printable ASCII, and UTF-8 characters that are not controls: as they are
//   a control character (0x00 to 0x1F, 0x7F): its ASCII name in angle
//     brackets: <NUL> <BEL> <BS> <TAB> <LF> <CR> <ESC> <DEL> ...
//   a C1 control (U+0080 to U+009F, which a terminal may obey as ESC and a
//     letter): <U+009B>
//   a byte that is not part of a UTF-8 character: <0xE9>
//
// Angle brackets rather than backslashes: the texts are DOS paths, where a
// backslash is the folder separator and "\e" would read as a folder, and no
// DOS name can hold "<" or ">". What comes out is printable ASCII and UTF-8
// characters only, so showing a message made of it once more changes
// nothing.

#include <string>
#include <string_view>

namespace ivra::message {

std::string escaped_for_message(std::string_view text);

// Text in code page 437 (a record's text, a colour byte), for a message that
// shows the bytes above 127 as that code page's characters: only its
// control characters are shown, as above.
std::string escaped_controls(std::string_view cp437);

}  // namespace ivra::message
