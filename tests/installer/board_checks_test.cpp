// The host's checks of the board before the command, on the headless
// platform: what they are shown, and what their refusal does.
#include <gtest/gtest.h>

#include "installer/driver.hpp"
#include "installer/hook.hpp"
#include "installer_rig.hpp"

namespace ivra::installer {
namespace {

// The host's checks see the command as it will run, once the answers are
// all taken; a refusal ends the run before anything runs, with the abort
// box and the reason, as a refused answer does.
class FixedChecks final : public BoardChecks {
 public:
  explicit FixedChecks(std::optional<CheckRefusal> refusal) : refusal_(std::move(refusal)) {}
  std::optional<CheckRefusal> before_command(Job job, const PlannedCommand& planned) override {
    seen.push_back(planned);
    jobs.push_back(job);
    return refusal_;
  }
  std::vector<PlannedCommand> seen;
  std::vector<Job> jobs;

 private:
  std::optional<CheckRefusal> refusal_;
};

TEST(BoardChecks, SeeTheCommandBeforeItRunsAndMayRefuseIt) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    InstallerRig rig;
    rig.hp.keyboard.push(test::keys(R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\PPE<Enter>)"));
    FixedChecks checks(refuse ? std::optional<CheckRefusal>(CheckRefusal{
                                    "ppe-missing", R"(the PPE file C:\PPE\ivra.ppe is not there)"})
                              : std::nullopt);
    auto p = rig.hp.platform();
    rig.outcome = run_installer(p, Request{Job::install, nullptr, &checks});
    ASSERT_EQ(checks.seen.size(), 1u);
    EXPECT_EQ(checks.jobs[0], Job::install);
    const PlannedCommand& planned = checks.seen[0];
    EXPECT_EQ(planned.utility, R"(C:\PCB\mkpcbtxt)");
    EXPECT_EQ(planned.text_file, R"(C:\PCB\GEN\pcbtext)");
    EXPECT_EQ(planned.ppe_file, R"(C:\PPE\ivra.ppe)");
    EXPECT_EQ(planned.new_text, R"(!C:\PPE\ivra.ppe)");
    EXPECT_EQ(planned.shown, R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")");
    EXPECT_EQ(planned.whole, planned.shown + ">nul");
    if (refuse) {
      EXPECT_EQ(exit_status(rig.outcome), 1);
      EXPECT_EQ(reason_code(rig.outcome), "ppe-missing");
      EXPECT_EQ(rig.line(),
                R"(ivra-install: not installed: the PPE file C:\PPE\ivra.ppe is not there)");
      EXPECT_TRUE(rig.hp.launcher.calls().empty());
      EXPECT_EQ(rig.row(3).substr(46, 32), std::string(kStatusAbort));
    } else {
      EXPECT_EQ(exit_status(rig.outcome), 0);
      EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);
    }
  }
  // An answer refused is told as such, and the board is not looked at.
  InstallerRig rig;
  rig.hp.keyboard.push(test::keys(R"(x C:\PCB<Enter>C:\PCB\GEN<Enter>C:\MY PPE<Enter>)"));
  FixedChecks checks(std::nullopt);
  auto p = rig.hp.platform();
  rig.outcome = run_installer(p, Request{Job::install, nullptr, &checks});
  EXPECT_TRUE(checks.seen.empty());
  EXPECT_EQ(reason_code(rig.outcome), "answer-refused");
}

}  // namespace
}  // namespace ivra::installer
