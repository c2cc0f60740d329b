#include "installer/hook.hpp"

#include <string>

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
  console.move_cursor(23);
  end_program(console, false);
}

void abort_screen(console::Console& console) {
  draw_credit_box(console, 12, CpString(kStatusAbort));
  console.move_cursor(23);
  end_program(console, false);
}

}  // namespace ivra::installer
