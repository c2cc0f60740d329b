#include "installer/paths.hpp"

#include "installer/credit_box.hpp"

namespace ivra::installer {

void ensure_trailing_backslash(console::CpString& dir) {
  if (dir.empty() || dir.back() != '\\') dir += '\\';
}

void ask_path(console::Console& console, std::string_view prompt, console::CpString& target) {
  draw_title_line(console);
  console.move_cursor(3, 53);
  console.put_line(console::CpString(prompt));  // in the title line's colour
  console.set_colour(14);
  console.move_cursor(4, 53);
  console.read_field("", console::InputOptions{.suppress_question_mark = true}, target);
  // The answer is taken as typed: no directory is looked up, none refused.
  ensure_trailing_backslash(target);
}

void ask_paths(console::Console& console, InstallerState& state,
               const std::function<void(int question)>& asking) {
  const auto ask = [&](int question, std::string_view prompt, console::CpString& target) {
    if (asking) asking(question);
    ask_path(console, prompt, target);
  };
  ask(1, kPromptMkt, state.mkt_dir);
  answer_flash(console, state);
  ask(2, kPromptPcbtext, state.pcbtext_dir);
  answer_flash(console, state);
  ask(3, kPromptPpe, state.ppe_dir);
}

}  // namespace ivra::installer
