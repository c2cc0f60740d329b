#include "installer/hook.hpp"

#include <algorithm>
#include <string>

#include "console/failure.hpp"
#include "installer/credit_box.hpp"
#include "installer/ending.hpp"
#include "installer/title_step.hpp"

namespace ivra::installer {

using console::CpString;

namespace {
// The utility's own output goes to the null device.
constexpr std::string_view kToNul = ">nul";
}  // namespace

CpString bar_line() {
  constexpr std::string_view kBlock = "▄"_cp437;
  std::string bar(28, kBlock[0]);
  bar += "[FâTâL WôRK?]"_cp437;
  bar.append(33, kBlock[0]);
  bar += ' ';
  return CpString(bar);
}

CpString command_text(const InstallerState& s) {
  return s.mkt_dir + "mkpcbtxt " + s.pcbtext_dir + "pcbtext /i:418 " + "\"" + "!" + s.ppe_dir +
         "ivra.ppe" + "\"";
}

CpString hook_command(const InstallerState& state) {
  return command_text(state) + CpString(kToNul);
}

CpString echo_line(const InstallerState& state) {
  return CpString(kEchoPrefix) + command_text(state);
}

const CpString& answer(const InstallerState& state, int question) {
  switch (question) {
    case 1:
      return state.mkt_dir;
    case 2:
      return state.pcbtext_dir;
    default:
      return state.ppe_dir;
  }
}

std::optional<RefusedAnswer> refused_answer(const InstallerState& state) {
  for (int question = 1; question <= 3; ++question) {
    const std::string_view text = answer(state, question).bytes();
    const std::size_t at = text.find_first_of("<>|");
    if (at != std::string_view::npos) return RefusedAnswer{question, text[at]};
  }
  // The command's own two quotes pair up only when the answers add an even
  // number; the first answer with an odd number is the one that breaks them.
  int quotes = 0;
  int first_odd = 0;
  for (int question = 1; question <= 3; ++question) {
    const std::string_view text = answer(state, question).bytes();
    const auto count = static_cast<int>(std::count(text.begin(), text.end(), '"'));
    quotes += count;
    if (first_odd == 0 && count % 2 != 0) first_odd = question;
  }
  if (quotes % 2 != 0) return RefusedAnswer{first_odd, '"'};
  // A blank splits the utility's or the text file's word of the command,
  // or makes the PPE's name one DOS cannot have.
  for (int question = 1; question <= 3; ++question) {
    if (answer(state, question).bytes().find(' ') != std::string_view::npos)
      return RefusedAnswer{question, ' '};
  }
  return std::nullopt;
}

void run_hook(console::Console& console, InstallerState& state) {
  run_command_screens(console, state, command_text(state));
}

void run_command_screens(console::Console& console, InstallerState& state,
                         const CpString& command) {
  console.clear_screen();
  console.set_colour(12);
  console.move_cursor(2);
  console.put_line(bar_line());
  console.move_cursor(10);
  console.put_line(bar_line());
  console.set_colour(15);
  console.move_cursor(3);
  console.put_line(CpString(kEchoPrefix) + command);
  if (refused_answer(state)) throw console::Failure(console::failure::illegal_function_call);
  const bool hooked = console.run_command(command + CpString(kToNul));
  state.redraw_flag = 1.0f;
  title_step(console, state);
  // The interpreter said the utility failed: the text file was not changed,
  // and saying the install finished would be a lie.
  if (!hooked) abort_screen(console);
  success_screen(console);
}

void success_screen(console::Console& console) {
  draw_credit_box(console, 8, CpString(kStatusSuccess));
  console.move_cursor(kPromptRow);
  end_program(console, false);
}

void abort_screen(console::Console& console) {
  draw_credit_box(console, 12, CpString(kStatusAbort));
  console.move_cursor(kPromptRow);
  end_program(console, false);
}

}  // namespace ivra::installer
