// The terminal's replies over a slow link: the program's queries are
// answered only once the screens written before them have crossed, and no
// reply may be left for the program that reads the terminal next.

#include <gtest/gtest.h>

#include "pty/pty_run.hpp"
#include "pty/scenario.hpp"

namespace ivra::test {
namespace {

const std::string kEarlier = "remote$ ivra-install\r\n";

const Scenario kFullRun{"a key, then three answers",
                        {"x", "C:\\PCB\\BIN\r", "C:\\PCB\\TEXT\r", "C:\\PCB\\PPE\r"}};

// At 9600 bit/s the screens up to the hook screen take seconds to cross,
// and the cursor query behind them is answered only then: the program must
// wait for that reply rather than give up on it and end.
TEST(SlowLink, NoReplyIsLeftForTheNextProgram) {
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyOptions options = options_for(kFullRun, false, kEarlier);
  options.reply_link_bits_per_second = 9600;
  PtyRun pty(options);
  ASSERT_TRUE(play(pty, kFullRun, expected, false, kEarlier));
  EXPECT_FALSE(pty.replies_held_at_end()) << "the shell would read the program's replies";
}

}  // namespace
}  // namespace ivra::test
