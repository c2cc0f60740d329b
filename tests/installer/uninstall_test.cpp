// The uninstall on the headless platform: what it asks, what it runs, and
// what it refuses before anything runs.
#include <gtest/gtest.h>

#include "installer/driver.hpp"
#include "installer/hook.hpp"
#include "installer_rig.hpp"

namespace ivra::installer {
namespace {

class FixedBackups final : public BoardBackups {
 public:
  explicit FixedBackups(EarlierText earlier) : earlier_(std::move(earlier)) {}
  EarlierText earliest_entry(const std::string& text_file) override {
    asked.push_back(text_file);
    return earlier_;
  }
  std::vector<std::string> asked;

 private:
  EarlierText earlier_;
};

EarlierText earlier(std::optional<std::string> text, std::string problem = "",
                    NoEarlierText kind = NoEarlierText::none, bool nothing_to_do = false) {
  EarlierText e;
  e.text = std::move(text);
  e.problem = std::move(problem);
  e.kind = kind;
  e.nothing_to_do = nothing_to_do;
  return e;
}

TEST(Uninstall, AsksTwoQuestionsAndSetsTheEarlierTextBackOrRefuses) {
  struct Case {
    EarlierText earlier;
    int status;
    std::string line;
    std::string command = "";  // the interpreter's command, when it ran
    NoEarlierText kind = NoEarlierText::none;
  };
  const Case cases[] = {
      {earlier("Press (Enter) to continue"), 0,
       R"(ivra-install: uninstalled: entry 418 of C:\PCB\GEN\pcbtext holds "Press (Enter) to continue" again)",
       R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "Press (Enter) to continue">nul)"},
      // An empty record is a text too.
      {earlier(""), 0,
       R"(ivra-install: uninstalled: entry 418 of C:\PCB\GEN\pcbtext holds "" again)",
       R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "">nul)"},
      {earlier(std::nullopt,
               "no backup of C:\\PCB\\GEN\\pcbtext holds an earlier text of entry 418"),
       1,
       R"(ivra-install: not uninstalled: no backup of C:\PCB\GEN\pcbtext holds an earlier text of entry 418)"},
      // Entry 418 is where an uninstall would bring it: nothing runs, and
      // that is the board as asked.
      {earlier(std::nullopt,
               "entry 418 of C:\\PCB\\GEN\\pcbtext holds \"Hi\", and no backup of it is kept",
               NoEarlierText::no_backup, true),
       0,
       R"(ivra-install: already uninstalled: entry 418 of C:\PCB\GEN\pcbtext holds "Hi", and no backup of it is kept)"},
      // What would end the quotes or redirect is never put on the command line.
      {earlier("Say \"yes\""), 1,
       R"(ivra-install: not uninstalled: the earlier text of entry 418, "Say "yes"", holds ", which the command line cannot carry; mkpcbtxt FILE /R:418 puts it back)",
       "", NoEarlierText::uncarried_text},
      {earlier("Press <Enter>"), 1,
       R"(ivra-install: not uninstalled: the earlier text of entry 418, "Press <Enter>", holds <, which the command line cannot carry; mkpcbtxt FILE /R:418 puts it back)",
       "", NoEarlierText::uncarried_text},
      {earlier("a | b"), 1, "", "", NoEarlierText::uncarried_text},
      // A NUL would cut the text on the command line, and an ESC act on the
      // terminal in the line that names it: refused, every byte shown.
      {earlier(std::string("abc\0def\x1B[2J", 11)), 1,
       R"(ivra-install: not uninstalled: the earlier text of entry 418, "abc<NUL>def<ESC>[2J", holds <NUL>, which the command line cannot carry; mkpcbtxt FILE /R:418 puts it back)",
       "", NoEarlierText::uncarried_text},
      // The kind the backups gave is the outcome's.
      {earlier(std::nullopt,
               "the earlier colour of entry 418, 3, is not its colour now, 5, and the "
               "command keeps the colour",
               NoEarlierText::colour_differs),
       1,
       "ivra-install: not uninstalled: the earlier colour of entry 418, 3, is not its colour now, "
       "5, and the command keeps the colour",
       "", NoEarlierText::colour_differs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    InstallerRig rig;
    rig.hp.launcher = platform::headless::RecordingLauncher({"COMSPEC=/bin/ivra-command"});
    rig.hp.keyboard.push(test::keys(R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>)"));
    FixedBackups backups(c.earlier);
    auto p = rig.hp.platform();
    rig.outcome = run_installer(p, Request{Job::uninstall, &backups, nullptr});
    EXPECT_EQ(exit_status(rig.outcome), c.status);
    EXPECT_EQ(rig.outcome.refusal_kind, c.kind);
    if (!c.line.empty()) {
      EXPECT_EQ(rig.line(), c.line);
    }
    EXPECT_EQ(backups.asked, std::vector<std::string>{R"(C:\PCB\GEN\pcbtext)"});
    EXPECT_EQ(rig.hp.keyboard.waiting(), 0u);  // no third question
    if (c.command.empty()) {
      EXPECT_TRUE(rig.hp.launcher.calls().empty());
      EXPECT_EQ(rig.row(3).substr(46, 32),
                std::string(c.status == 0 ? kStatusSuccess : kStatusAbort));
    } else {
      ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
      EXPECT_EQ(rig.hp.launcher.calls()[0].args, (std::vector<std::string>{"/C", c.command}));
      EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusSuccess));
    }
  }
}

}  // namespace
}  // namespace ivra::installer
