#pragma once
// Names for the cases of a parameterised test, made from the text each case
// is about, so that a run names them the same way every time:
//
//   case_name("abc<Left><C-R>x")  == "abc_Left_CtrlR_x"
//   case_name("  C:\\PCB,")       == "sp_sp_C_colon_bsl_PCB_comma"
//
// Runs of letters and digits stay as they are; a key name in angle brackets
// (the key notation's) is one word, C-, A- and S- spelt Ctrl, Alt and Shift;
// every other byte is a short word of its own (sp, tab, q for the double
// quote, x83 for a byte without one). Words are joined by '_'; an empty text
// is "empty".

#include <string>
#include <string_view>

namespace ivra::test {

std::string case_name(std::string_view text);

}  // namespace ivra::test
