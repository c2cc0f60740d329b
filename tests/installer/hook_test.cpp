#include "installer/hook.hpp"

#include <gtest/gtest.h>

#include "console/failure.hpp"
#include "installer/ending.hpp"
#include "installer/paths.hpp"
#include "installer_rig.hpp"

namespace ivra::installer {
namespace {

using console::CpString;

TEST(Paths, EnsureTrailingBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\\"},
      {"C:\\PCB", "C:\\PCB\\"},
      {"C:\\PCB\\", "C:\\PCB\\"},
      {"/srv/board/", "/srv/board/\\"},
      {"\\\\", "\\\\"},
      {"a b", "a b\\"},
  };
  for (const auto& [in, out] : cases) {
    CpString s(in);
    ensure_trailing_backslash(s);
    EXPECT_EQ(s.str(), out) << in;
  }
}

InstallerState state_of(const std::string& a, const std::string& b, const std::string& c) {
  InstallerState s;
  s.mkt_dir = a;
  s.pcbtext_dir = b;
  s.ppe_dir = c;
  return s;
}

TEST(Hook, CommandAndEchoLine) {
  const auto empty = state_of("\\", "\\", "\\");
  EXPECT_EQ(hook_command(empty).str(), R"(\mkpcbtxt \pcbtext /i:418 "!\ivra.ppe">nul)");
  EXPECT_EQ(hook_command(empty).size(), 42u);
  EXPECT_EQ(echo_line(empty).str(),
            " \xFE Runing "
            R"(\mkpcbtxt \pcbtext /i:418 "!\ivra.ppe")");
  EXPECT_EQ(echo_line(empty).size(), 48u);
  EXPECT_EQ(bar_line().size(), 75u);
  EXPECT_EQ(bar_line().str().substr(28, 13), "[F\x83T\x83L W\x93RK?]");
}

// The hook screen for directories of `total` characters (backslashes
// included), on the headless platform.
struct HookRun {
  InstallerRig rig;
  platform::Platform p = rig.hp.platform();
  console::Console console{p};
  InstallerState state;

  explicit HookRun(int total) {
    const int first = total - 2;
    state = state_of(std::string(static_cast<std::size_t>(first - 1), 'm') + "\\", "\\", "\\");
    try {
      try {
        run_hook(console, state);
      } catch (const console::Failure&) {
        abort_screen(console);  // as the driver's route does
      }
    } catch (const ProgramEnded&) {
    }
  }
};

TEST(Hook, TheLongestCommandIsLaunched) {
  HookRun run(85);
  ASSERT_EQ(run.rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(run.rig.hp.launcher.calls()[0].args[1].size(), 124u);
  EXPECT_EQ(run.state.redraw_flag, 1.0f);
  EXPECT_EQ(run.rig.row(3).substr(46, 32), std::string(kStatusSuccess));
  // The echo line took two rows: the bar remainder ends on row 6, under the
  // box, and row 7 holds art row 6 alone.
  EXPECT_LE(run.rig.row(7).size(), 66u);
}

TEST(Hook, OneCharacterMoreIsRefusedOverTheHookScreen) {
  HookRun run(86);
  EXPECT_TRUE(run.rig.hp.launcher.calls().empty());
  EXPECT_EQ(run.state.redraw_flag, 0.0f);
  // The hook screen stays under the abort box: bars on rows 2 and 10 in
  // light red, the echo line in white on rows 3 and 4.
  const auto& d = run.rig.hp.display;
  EXPECT_EQ(run.rig.row(2).substr(0, 28), std::string(28, '\xDC'));
  EXPECT_EQ(d.cell(2, 1).attr.byte, 0x0C);
  EXPECT_EQ(run.rig.row(10), bar_line().str().substr(0, 74));
  EXPECT_EQ(d.cell(3, 1).attr.byte, 0x0F);
  EXPECT_EQ(run.rig.row(3).substr(0, 10), std::string(kEchoPrefix));
  EXPECT_EQ(run.rig.row(4).substr(0, 4), std::string("mmmm"));
  EXPECT_EQ(run.rig.row(3).substr(46, 32), std::string(kStatusAbort));
  EXPECT_EQ(d.cursor(), (platform::Position{23, 1}));
}

TEST(Hook, AnEchoLineOfExactly80LeavesTheCursorOnRow4) {
  // 45 fixed + 35 of directories = 80.
  InstallerRig rig;
  auto p = rig.hp.platform();
  console::Console console(p);
  auto state = state_of(std::string(32, 'm') + "\\", "\\", "\\");
  ASSERT_EQ(echo_line(state).size(), 80u);
  rig.hp.launcher.on_run([&] { EXPECT_EQ(console.screen().cursor().row, 4); });
  try {
    run_hook(console, state);
  } catch (const ProgramEnded&) {
  }
  EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);
}

}  // namespace
}  // namespace ivra::installer
