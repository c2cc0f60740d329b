#pragma once
// A readable notation for keystrokes in tests:
//
//   keys("<F1>abc<Left><C-T><Enter>")
//
// Plain characters stand for themselves (bytes as given, so "\x83" types
// code 0x83); a name in angle brackets is one special key. Names are not
// case-sensitive. <lt> is the '<' key.
//
//   <Enter> <Ret> <Esc> <BS> <Tab> <Space> <Del> <Ins> <Home> <End> <Up>
//   <Down> <Left> <Right> <PgUp> <PgDn> <F1>..<F12> <Break>
//   <C-x>    Ctrl with a letter, or with @ 2 [ \ ] ^ _ 6 Enter BS Left Right
//            Home End PgUp PgDn PrtSc F1..F12
//   <A-x>    Alt with a letter, a digit, - or =, BS, Enter, F1..F12
//   <S-x>    Shift with Tab or F1..F12
//   <xHH>    the character code HH (hex), scan code 0
//   <eHH>    the extended key with scan code HH (hex), character code 0
//
// The scan codes are those of a US keyboard. An unknown name throws
// std::invalid_argument, so a typo fails the test instead of typing text.

#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

namespace ivra::test {

std::vector<platform::Keystroke> keys(std::string_view notation);

// The notation of keystrokes, for messages: keys(describe(k)) == k for the
// keystrokes keys() makes.
std::string describe(const std::vector<platform::Keystroke>& keystrokes);

}  // namespace ivra::test
