#include "installer/uninstall.hpp"

#include "installer/credit_box.hpp"
#include "installer/hook.hpp"
#include "installer/paths.hpp"

namespace ivra::installer {

using console::CpString;

CpString text_file(const InstallerState& state) {
  return state.pcbtext_dir + "pcbtext";
}

void ask_board_paths(console::Console& console, InstallerState& state,
                     const std::function<void(int question)>& asking) {
  if (asking) asking(1);
  ask_path(console, kPromptMkt, state.mkt_dir);
  answer_flash(console, state);
  if (asking) asking(2);
  ask_path(console, kPromptPcbtext, state.pcbtext_dir);
}

CpString restore_command_text(const InstallerState& state, const CpString& text) {
  return state.mkt_dir + "mkpcbtxt " + text_file(state) + " /i:418 " + "\"" + text + "\"";
}

std::optional<char> uncarried_character(const CpString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(text[i]);
    if (c == '"' || c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 32) {
      return c;
    }
  }
  return std::nullopt;
}

void run_restore(console::Console& console, InstallerState& state, const CpString& text) {
  run_command_screens(console, state, restore_command_text(state, text));
}

}  // namespace ivra::installer
