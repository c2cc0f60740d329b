#pragma once
// The installer's screens as a user meets them, from scripted runs on the
// headless platform: the keys a user types at each wait, as a terminal
// sends them, and the screen caught at the waits, at the launch and at the
// end.

#include <string>
#include <vector>

#include "platform/launcher.hpp"
#include "tools/pictures/text_image.hpp"

namespace ivra::pictures {

// The answers the pictures show: those that fit the demo board.
inline constexpr std::string_view kMktAnswer = "C:\\PCB";
inline constexpr std::string_view kPcbtextAnswer = "C:\\PCB\\GEN";
inline constexpr std::string_view kPpeAnswer = "C:\\PPE";

struct ScriptedRun {
  std::vector<Screen> waits;     // the screen as the program waited for each entry
  std::vector<Screen> launches;  // the screen as the command interpreter started
  Screen end;
  int exit_status = -1;
};

// The installer typed at as `typed` says, one entry for each wait for keys
// (bytes as a terminal sends them), with the command interpreter's launch
// ending in `launched`. When the script runs out, the keyboard is gone.
ScriptedRun run_scripted(const std::vector<std::string>& typed,
                         platform::LaunchResult launched = platform::LaunchResult::started);

struct NamedScreen {
  std::string name;  // the picture's file name without ".png"
  Screen screen;
};

// title: the art with the credit box and the first question; question: the
// second question with its answer typed; hook: the command echoed while it
// runs; success: the end of a run; abort: the end of a run whose command
// interpreter cannot be started; waiting: the title as it waits for the
// key that starts the questions.
std::vector<NamedScreen> readme_screens();

}  // namespace ivra::pictures
