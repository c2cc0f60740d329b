// Keys as particular terminals send them, end to end: the answers the
// command is built from come out as typed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pty/pty_run.hpp"
#include "pty/scenario.hpp"

namespace ivra::test {
namespace {

const std::string kEarlier = "user@board:~$ ivra-install\r\n";

// A command interpreter that writes its arguments to $IVRA_ARGS_OUT, in a
// folder of the test's own, gone when the test ends.
struct ArgsInterpreter {
  std::string dir;
  std::string interpreter;
  ArgsInterpreter() {
    char folder[] = "/tmp/ivra-keys-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no folder for the interpreter");
    dir = folder;
    interpreter = dir + "/interpreter";
    std::ofstream(interpreter) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$IVRA_ARGS_OUT\"\n";
    if (chmod(interpreter.c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  }
  ~ArgsInterpreter() { std::filesystem::remove_all(dir); }
  ArgsInterpreter(const ArgsInterpreter&) = delete;
  ArgsInterpreter& operator=(const ArgsInterpreter&) = delete;
  std::string args() const {
    std::ifstream in(dir + "/args");
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
  }
};

// st with its default settings edits with CSI 4h (Insert), CSI P (Delete)
// and CSI J (Ctrl+End); tmux and screen hand on Esc and the key after it in
// one read. Each answer is typed with mistakes and mended with those keys.
TEST(TerminalKeys, StsEditingKeysAndEscThenRetypeMendTheAnswers) {
  const ArgsInterpreter folder;
  Scenario scenario{"answers mended",
                    {"x",
                     // Esc, then the whole answer again at once; the
                     // tail cut off with Ctrl+End.
                     "C:\\WRONG\x1b"
                     "C:\\PCB\\BINXYZ\x1b[D\x1b[D\x1b[D\x1b[J\r",
                     // A stray letter taken out with Delete.
                     "C:\\PCB\\TEXTX\x1b[D\x1b[P\r",
                     // A letter left out put in, in insert mode.
                     "C:\\PCB\\PE\x1b[D\x1b[4hP\r"}};
  scenario.interpreter = folder.interpreter;
  const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
  PtyOptions options = options_for(scenario, false, kEarlier);
  options.environment.emplace_back("IVRA_ARGS_OUT", folder.dir + "/args");
  options.environment.emplace_back("TERM", "st-256color");
  PtyRun pty(options);
  ASSERT_TRUE(play(pty, scenario, expected, false, kEarlier));
  EXPECT_EQ(folder.args(),
            "/C\n"
            R"(C:\PCB\BIN\mkpcbtxt C:\PCB\TEXT\pcbtext /i:418 "!C:\PCB\PPE\ivra.ppe">nul)"
            "\n");
}

}  // namespace
}  // namespace ivra::test
