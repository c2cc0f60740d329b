// Whole runs of the installer: its ends, its routes, its final screens.
#include "installer/driver.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "console/failure.hpp"
#include "installer/ending.hpp"
#include "installer/hook.hpp"
#include "installer_rig.hpp"

namespace ivra::installer {
namespace {

using test::keys;

const std::string kAnswers = R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\PPE<Enter>)";
const std::string kHook = R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe">nul)";

std::string box_row(std::string_view text) {
  return std::string(46, ' ') + std::string(text);
}

TEST(Driver, AWholeRunLaunchesTheHookAndEndsOnTheSuccessBox) {
  InstallerRig rig;
  rig.hp.launcher = platform::headless::RecordingLauncher({"COMSPEC=/bin/ivra-command"});
  rig.hp.keyboard.push(keys(kAnswers.substr(0, 1) + kAnswers.substr(2)));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_EQ(rig.line(),
            "ivra-install: installed: the command ended with status 0: "
            R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")");

  ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(rig.hp.launcher.calls()[0].program, "/bin/ivra-command");
  EXPECT_EQ(rig.hp.launcher.calls()[0].args, (std::vector<std::string>{"/C", kHook}));

  const auto& d = rig.hp.display;
  // The success box in dark grey over the art's upper right corner.
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusSuccess));
  for (int col = 47; col <= 78; ++col) EXPECT_EQ(d.cell(1, col).attr.byte & 0x0F, 8) << col;
  EXPECT_EQ(rig.row(1), box_row("   \xDF" + std::string(27, '\xDC') + "\xDF"));
  // The bar's remainder on row 7: eight blocks in light red, then a blank.
  for (int col = 67; col <= 74; ++col) {
    EXPECT_EQ(d.cell(7, col).glyph, 0xDC) << col;
    EXPECT_EQ(d.cell(7, col).attr.byte, 0x0C) << col;
  }
  EXPECT_EQ(d.cell(7, 75).glyph, ' ');
  for (int row : {23, 24, 25}) EXPECT_EQ(rig.row(row), "") << row;
  EXPECT_EQ(d.cursor(), (platform::Position{23, 1}));
  // Drawn twice, the art leaves the same rows as on the first screen.
  EXPECT_EQ(rig.hp.display.mark(), platform::CursorMark::hidden);
}

TEST(Driver, KeysTypedAheadEndTheWaitAndBecomeTheFirstAnswer) {
  InstallerRig rig;
  // An extended key ends the wait like any other; a dropped one does not.
  rig.hp.keyboard.push(keys(R"(<A-BS><Up>D:\A<Enter>B<Enter>C<Enter>)"));
  EXPECT_EQ(rig.run(), 0);
  ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(rig.hp.launcher.calls()[0].args[1],
            R"(D:\A\mkpcbtxt B\pcbtext /i:418 "!C\ivra.ppe">nul)");
}

TEST(Driver, ACommandTooLongForTheInterpreterEndsOnTheAbortBox) {
  // 86 characters of directories: a command of 125, refused before anything runs.
  InstallerRig rig;
  const std::string a(40, 'a'), b(30, 'b'), c(13, 'c');  // 41 + 31 + 14 = 86 with backslashes
  rig.hp.keyboard.push(keys("x" + a + "<Enter>" + b + "<Enter>" + c + "<Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: the command line would be 125 bytes, the limit is 124");
  EXPECT_TRUE(rig.hp.launcher.calls().empty());
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  for (int col = 47; col <= 78; ++col) EXPECT_EQ(rig.hp.display.cell(3, col).attr.byte & 0x0F, 12);
  // The abort box stands over the echo line, which took rows 3 and 4.
  EXPECT_EQ(rig.row(3).substr(0, 46), (std::string(kEchoPrefix) + a + "\\mkpcbtxt ").substr(0, 46));
  EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{23, 1}));
}

TEST(Driver, AnInterpreterThatCannotStartEndsOnTheAbortBox) {
  const struct {
    platform::LaunchResult result;
    int error;
    const char* line;
  } cases[] = {
      {platform::LaunchResult::refused, ENOENT,
       "ivra-install: not installed: the command interpreter /COMMAND.COM could not be started: "
       "No such file or directory (set COMSPEC)"},
      {platform::LaunchResult::no_resources, EAGAIN,
       "ivra-install: not installed: the command interpreter /COMMAND.COM could not be started: "
       "Resource temporarily unavailable"},
  };
  for (const auto& c : cases) {
    InstallerRig rig;
    platform::LaunchReport report;
    report.result = c.result;
    report.error = c.error;
    rig.hp.launcher.set_report(report);
    rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
    EXPECT_EQ(rig.run(), 1);
    EXPECT_EQ(rig.line(), c.line);
    EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);
    EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
    EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{23, 1}));
  }
}

TEST(Driver, AUtilityThatFailedEndsOnTheAbortBoxAfterTheRedraw) {
  InstallerRig rig;
  platform::LaunchReport report;
  report.result = platform::LaunchResult::failed;
  report.exit_status = 1;
  rig.hp.launcher.set_report(report);
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(),
            R"(ivra-install: not installed: the board's text utility ended with status 1: )"
            R"(\mkpcbtxt \pcbtext /i:418 "!\ivra.ppe")");
  EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  // The art was drawn again first, as after a success.
  EXPECT_EQ(rig.row(15).substr(0, 9), "     \xDF\xDF\xDF\xDF");
  EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{23, 1}));
}

// The art's outline: a lower half block in purple on black, drawn nowhere
// else by the installer.
bool shows_the_art(const platform::headless::HeadlessDisplay& d) {
  for (const platform::Row& row : d.grid())
    for (const platform::Cell& cell : row)
      if (cell.known && cell.glyph == 0xDC && cell.attr.byte == 0x05) return true;
  return false;
}

bool shows_a_cleared_screen(const platform::headless::HeadlessDisplay& d) {
  for (const platform::Row& row : d.grid())
    for (const platform::Cell& cell : row)
      if (!cell.known || cell.glyph != ' ' || cell.attr.byte != 0x07) return false;
  return true;
}

TEST(Driver, AFailureDuringTheRedrawStillEndsOnTheAbortBox) {
  InstallerRig rig;
  // Fail as soon as the art shows again after the child ran: the redraw is
  // under way.
  bool launched = false, failed = false;
  rig.hp.launcher.on_run([&] { launched = true; });
  rig.hp.display.on_present([&](const platform::headless::HeadlessDisplay& d) {
    if (!launched || failed || !shows_the_art(d)) return;
    failed = true;
    throw console::Failure(5);
  });
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_TRUE(failed);
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: the installer failed: Illegal function call (failure 5)");
}

TEST(Driver, AFailureBeforeTheRouteIsArmedIsReported) {
  InstallerRig rig;
  // Fail as the cleared screen shows, before the title art.
  bool failed = false;
  rig.hp.display.on_present([&](const platform::headless::HeadlessDisplay& d) {
    if (failed || !shows_a_cleared_screen(d)) return;
    failed = true;
    throw console::Failure(14);
  });
  rig.hp.keyboard.push(keys("k"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_TRUE(failed);
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: the installer failed: Out of string space (failure 14)");
  // 82 characters: the report runs on to row 3.
  EXPECT_EQ(rig.row(2) + rig.row(3), failure_report_text(14, 1));
  EXPECT_EQ(rig.row(5), "Hit any key to return to system");
  EXPECT_EQ(rig.hp.busy.countdown_steps(), 200'000);
  EXPECT_EQ(rig.hp.keyboard.waiting(), 0u);  // the key prompt took its key
}

TEST(Driver, AFailureWhileTheAbortBoxDrawsIsReportedNotRoutedAgain) {
  InstallerRig rig;
  rig.hp.streams = platform::headless::MemoryStreams(false, true);
  // Standard output is redirected, so the text goes there: fail at its
  // first write, the title art's, and again as the abort box's status row
  // goes out.
  int failures = 0;
  rig.hp.streams.on_write([&](std::string_view bytes) {
    if (failures == 0) {
      ++failures;
      throw console::Failure(5);
    }
    if (failures == 1 && bytes.find(kStatusAbort) != std::string_view::npos) {
      ++failures;
      throw console::Failure(16);
    }
  });
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(failures, 2);
  // The report goes to standard output too, without the key prompt.
  const std::string report = "\r\n" + failure_report_text(16, 8) + "\r\n";
  const std::string& out = rig.hp.streams.output();
  ASSERT_GE(out.size(), report.size());
  EXPECT_EQ(out.substr(out.size() - report.size()), report);
  EXPECT_EQ(out.find("Hit any key"), std::string::npos);
  EXPECT_EQ(rig.hp.busy.countdown_steps(), 0);
}

TEST(Driver, FailureReportText) {
  EXPECT_EQ(failure_report_text(7, 7),
            "Out of memory in line No line number in module IVRAINST at address 0007:0007");
  EXPECT_EQ(failure_report_text(256, 7),
            "Out of stack space in line No line number in module IVRAINST at address 0007:0100");
  EXPECT_EQ(failure_report_text(99, 3).substr(0, 21), "Unprintable error in ");
}

TEST(Driver, BreakInAFieldEndsWithoutTheAbortBox) {
  InstallerRig rig;
  rig.hp.keyboard.push(keys("xab<C-C>zz"));
  rig.hp.keyboard.on_empty([](auto& kb) { kb.push(keys("q")); });  // the key prompt's key
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(), "ivra-install: not installed: stopped by Ctrl+C at the first question");
  EXPECT_EQ(rig.row(4).substr(52, 9), "ab*Break*");
  EXPECT_NE(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  EXPECT_EQ(rig.row(5).substr(0, 31), "Hit any key to return to system");
  EXPECT_TRUE(rig.hp.launcher.calls().empty());
}

TEST(Driver, RedirectedInputRunsTheWholeJob) {
  InstallerRig rig;
  rig.hp.streams = platform::headless::MemoryStreams(true, false,
                                                     "x"
                                                     "C:\\PCB\r\n"
                                                     "C:\\PCB\\GEN\r\n"
                                                     "C:\\PPE\r\n");
  EXPECT_EQ(rig.run(), 0);
  EXPECT_EQ(rig.line().substr(0, 24), "ivra-install: installed:");
  ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(rig.hp.launcher.calls()[0].args[1], kHook);
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusSuccess));
}

// A here-document or any Unix editor ends its lines with LF alone.
TEST(Driver, AnswersWithUnixLineEndsRunTheWholeJob) {
  InstallerRig rig;
  rig.hp.streams = platform::headless::MemoryStreams(true, false,
                                                     "\n"
                                                     "C:\\PCB\n"
                                                     "C:\\PCB\\GEN\n"
                                                     "C:\\PPE\n");
  EXPECT_EQ(rig.run(), 0) << rig.line();
  ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
  EXPECT_EQ(rig.hp.launcher.calls()[0].args[1], kHook);
}

TEST(Driver, AnInterpreterEndedByASignalIsNotAnInstall) {
  InstallerRig rig;
  rig.hp.launcher = platform::headless::RecordingLauncher({"COMSPEC=/bin/ivra-command"});
  platform::LaunchReport report;
  report.result = platform::LaunchResult::failed;
  report.signal = SIGKILL;
  rig.hp.launcher.set_report(report);
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  EXPECT_EQ(rig.line().substr(0, 86),
            "ivra-install: not installed: the command interpreter /bin/ivra-command was ended by "
            "si");
}

// Told to end while the command ran: once the child has ended nothing more
// is drawn, and the program is to die of the signal.
TEST(Driver, AnEndingSignalWhileTheCommandRanEndsWithNothingMoreDrawn) {
  InstallerRig rig;
  platform::LaunchReport report;
  report.result = platform::LaunchResult::failed;
  report.signal = SIGTERM;
  report.ending_signal = SIGTERM;
  rig.hp.launcher.set_report(report);
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 128 + SIGTERM);
  EXPECT_EQ(rig.outcome.signal, SIGTERM);
  // The hook screen stands: no redraw, no box.
  EXPECT_EQ(rig.row(3).substr(0, 10), std::string(kEchoPrefix));
  EXPECT_EQ(rig.row(3).find(std::string(kStatusAbort)), std::string::npos);
}

TEST(Driver, AKeyboardThatWentAwayIsNotAnInstall) {
  InstallerRig rig;
  rig.hp.keyboard.push(keys("xC:\\PCB<Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: the terminal went away at the second question");
}

TEST(Driver, TheEndOfRedirectedInputInAFieldEndsOnTheAbortBox) {
  InstallerRig rig;
  rig.hp.streams = platform::headless::MemoryStreams(true, false, "xC:\\PCB\r\nC:\\P");
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: the answers on standard input ended before the second "
            "question was answered");
  EXPECT_TRUE(rig.hp.launcher.calls().empty());
  EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
}

TEST(Driver, TheEndOfRedirectedInputAtTheKeyWaitEndsQuietly) {
  InstallerRig rig;
  rig.hp.streams = platform::headless::MemoryStreams(true, false, "");
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.line(),
            "ivra-install: not installed: standard input ended before the key that starts the "
            "questions");
  EXPECT_NE(rig.row(3).substr(46, 32), std::string(kStatusAbort));
  EXPECT_EQ(rig.hp.busy.countdown_steps(), 0);
}

// With the answers in a file the key has a line of its own, ended as the
// answers are: that line end is the key's, and the first answer follows it.
TEST(Driver, TheLineEndAfterTheKeyInAFileIsTheKeys) {
  for (const std::string end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    InstallerRig rig;
    rig.hp.streams = platform::headless::MemoryStreams(
        true, false, "x" + end + "C:\\PCB" + end + "C:\\PCB\\GEN" + end + "C:\\PPE" + end);
    EXPECT_EQ(rig.run(), 0) << rig.line();
    ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
    EXPECT_EQ(rig.hp.launcher.calls()[0].args[1], kHook);
  }
}

// An answer that would redirect, pipe or unquote the command is no folder:
// refused as a command too long is, with the echo line shown and the abort
// box over it, and nothing run.
TEST(Driver, AnAnswerThatWouldChangeTheCommandIsRefusedBeforeAnythingRuns) {
  struct Case {
    std::string typed;
    std::string said;
  };
  const Case cases[] = {
      {R"(x C:\PCB<Enter>C:\PCB\GEN\ >C:\PCB\GEN<Enter>C:\PPE"X<Enter>)",
       R"(the second answer holds '>', which no DOS folder name holds: C:\PCB\GEN\ >C:\PCB\GEN\)"},
      {R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\PPE"X<Enter>)",
       R"(the third answer holds a '"' that leaves the command's quotes unbalanced: C:\PPE"X\)"},
      {R"(x C:\"PCB<Enter>C:\PCB\GEN<Enter>C:\PPE"X"<Enter>)",
       R"(the first answer holds a '"' that leaves the command's quotes unbalanced: C:\"PCB\)"},
      {R"(x C:\<lt>PCB<Enter>C:\PCB\GEN<Enter>C:\PPE<Enter>)",
       R"(the first answer holds '<', which no DOS folder name holds: C:\<PCB\)"},
      {R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\PPE|X<Enter>)",
       R"(the third answer holds '|', which no DOS folder name holds: C:\PPE|X\)"},
      // A blank would split the utility's word, or name a PPE DOS cannot have.
      {R"(x C:\MY PCB<Enter>C:\PCB\GEN<Enter>C:\PPE<Enter>)",
       R"(the first answer holds ' ', which no DOS folder name holds: C:\MY PCB\)"},
      {R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\MY PPE<Enter>)",
       R"(the third answer holds ' ', which no DOS folder name holds: C:\MY PPE\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    InstallerRig rig;
    rig.hp.keyboard.push(keys(c.typed));
    EXPECT_EQ(rig.run(), 1);
    EXPECT_EQ(rig.line(), "ivra-install: not installed: " + c.said);
    EXPECT_TRUE(rig.hp.launcher.calls().empty());
    EXPECT_EQ(rig.row(3).substr(0, 10), std::string(kEchoPrefix));
    EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
    EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{23, 1}));
  }
  // Quotes that pair up leave the command's own redirection outside them.
  InstallerRig rig;
  rig.hp.keyboard.push(keys(R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\P"P"E<Enter>)"));
  EXPECT_EQ(rig.run(), 0) << rig.line();
  EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);
}

// The question under way is the one asked, not a guess from the answers:
// a failure in the flash after the second answer is not at the third.
TEST(Driver, TheQuestionUnderWayIsTheOneAsked) {
  InstallerRig rig;
  int shown_in_grey = 0;
  bool grey = false;
  rig.hp.display.on_present([&](const platform::headless::HeadlessDisplay& d) {
    // The box turns dark grey at the start of each flash: the third time is
    // the flash after the second answer.
    const bool now = (d.cell(1, 50).attr.byte & 0x0F) == 8 && d.cell(1, 50).glyph != ' ';
    const bool turned = now && !grey;
    grey = now;
    if (turned && ++shown_in_grey == 3) throw console::Failure(5);
  });
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(shown_in_grey, 3);
  EXPECT_EQ(rig.outcome.question, 2);
}

// The interpreter's own failures, told on its channel, are told as what
// they were; the same status untold is the utility's.
TEST(Driver, TheInterpretersOwnFailureIsToldAsItsOwn) {
  for (const bool told : {true, false}) {
    InstallerRig rig;
    platform::LaunchReport report;
    report.result = platform::LaunchResult::failed;
    report.exit_status = 127;
    report.interpreter_failed = told;
    rig.hp.launcher.set_report(report);
    rig.hp.keyboard.push(keys("x C:\\PCB<Enter>C:\\PCB\\GEN<Enter>C:\\PPE<Enter>"));
    EXPECT_EQ(rig.run(), 1);
    EXPECT_EQ(rig.line(), std::string("ivra-install: not installed: ") +
                              (told ? "the command interpreter found no C:\\PCB\\mkpcbtxt: "
                                    : "the board's text utility ended with status 127: ") +
                              R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")");
  }
}

// Told to end while the command ran, after the command had done its work:
// the install stands, and the line says so.
TEST(Driver, AnEndingSignalAfterTheCommandDidItsWorkIsAnInstall) {
  InstallerRig rig;
  platform::LaunchReport report;
  report.result = platform::LaunchResult::started;
  report.ending_signal = SIGTERM;
  rig.hp.launcher.set_report(report);
  rig.hp.keyboard.push(keys("x<Enter><Enter><Enter>"));
  EXPECT_EQ(rig.run(), 128 + SIGTERM);
  EXPECT_EQ(rig.outcome.kind, OutcomeKind::killed_after_install);
  EXPECT_TRUE(dies_of_signal(rig.outcome));
  EXPECT_EQ(rig.line().substr(0, 24), "ivra-install: installed:");
}

}  // namespace
}  // namespace ivra::installer
