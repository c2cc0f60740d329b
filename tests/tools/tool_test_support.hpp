#pragma once
// Shared by the host stand-ins' tests: a scratch folder, whole-file reads
// and writes, and running a built tool as a separate process.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ivra::tools::testing {

// A fresh folder, removed with everything in it at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
// Creates the folders on the way.
void write_file(const std::string& path, const std::string& bytes, unsigned mode = 0644);
// Every regular file below `folder`, by path relative to it, with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder);

struct ToolCall {
  std::string program;
  std::vector<std::string> args;
  // Added to the environment, after every IVRA_ variable of the test's own
  // environment, and any of the same name, has been taken out.
  std::vector<std::pair<std::string, std::string>> env;
  std::string working_folder;  // empty: the test's own
  std::string input;           // standard input
  // When not -1, standard input instead of `input`: the read end of a pipe
  // the test keeps writing to, say.
  int input_fd = -1;
  // A session of its own, so no controlling terminal (as under setsid),
  // whatever terminal the tests were started from.
  bool new_session = false;
};

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// A tool started and not yet waited for.
class RunningTool {
 public:
  explicit RunningTool(const ToolCall& call);
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  ToolResult wait();
  int pid() const { return pid_; }

 private:
  TempFolder files_;
  int pid_ = -1;
};

ToolResult run_tool(const ToolCall& call);

// A tool started as a shell starts it on a terminal of its own (a pty): the
// leader of the terminal's foreground process group, so that a Ctrl+C
// typed there reaches it and what it runs, as at a shell's prompt. The
// environment as for ToolCall.
class OnTerminal {
 public:
  OnTerminal(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env,
             const std::string& working_folder);
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;
  ~OnTerminal();
  void type(const std::string& keys) const;
  // The exit status, or 128 + the signal that ended it.
  int wait() const;

 private:
  int master_ = -1;
  int pid_ = -1;
};

// The demo board made by make-demo-board, laid out in `folder`.
void make_demo_board(const std::string& folder);

// Paths of the built tools.
extern const char* const kIvraCommand;
extern const char* const kMkpcbtxt;
extern const char* const kRdpcbtxt;
extern const char* const kMakeDemoBoard;
extern const char* const kShowArgs;

}  // namespace ivra::tools::testing
