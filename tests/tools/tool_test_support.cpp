/*
 * Runs built programs as child processes for the tests and hands back their exit status, output
 * and files. RunningTool puts the child's standard streams on files in its own scratch folder, so
 * wait() can read the output once the child has ended and no full pipe can stall it. OnTerminal
 * forks onto a pty instead, and keys reach the child through the master end. Both copy the test's
 * own environment without its IVRA_ variables, so the shell that started the tests does not sway
 * the results.
 */
#include "tool_test_support.hpp"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace ivra::tools::testing {

namespace fs = std::filesystem;

// The build must define these macros as string literals, or this file does not compile.
const char* const kIvraCommand = IVRA_COMMAND_PATH;
const char* const kMkpcbtxt = MKPCBTXT_PATH;
const char* const kRdpcbtxt = RDPCBTXT_PATH;
const char* const kMakeDemoBoard = MAKE_DEMO_BOARD_PATH;
const char* const kShowArgs = SHOW_ARGS_PATH;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "ivra-tools-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error_code the removal does not report failure by throwing, which would end the
  // program from a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes, unsigned mode) {
  fs::create_directories(fs::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // The whole mode is set here, so the umask has no say in it. It comes last because a mode
  // without write permission would refuse an open for writing.
  fs::permissions(path, static_cast<fs::perms>(mode));
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = read_file(entry.path().string());
    }
  }
  return files;
}

RunningTool::RunningTool(const ToolCall& call) {
  write_file(files_ / "in", call.input);
  std::vector<std::string> env;
  // A variable the call sets replaces the test's own: the first of two
  // entries of one name is the one a program sees.
  const auto set_by_call = [&call](std::string_view entry) {
    for (const auto& [name, value] : call.env) {
      // The character after the name must be '=': PATH matches "PATH=/bin" but not "PATHS=x".
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
        return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("IVRA_") && !set_by_call(text)) env.emplace_back(text);
  }
  for (const auto& [name, value] : call.env) env.push_back(name + "=" + value);

  std::vector<char*> argv{const_cast<char*>(call.program.c_str())};
  for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since a growing vector moves its strings.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  std::string in = files_ / "in", out = files_ / "out", err = files_ / "err";
  if (call.input_fd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, call.input_fd, 0);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added, so the streams are opened before the folder
  // changes. A relative program path is looked up after the change.
  if (!call.working_folder.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&actions, call.working_folder.c_str());
  }
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  if (call.new_session) ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno.
  int error =
      ::posix_spawn(&pid, call.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + call.program);
  pid_ = pid;
}

ToolResult RunningTool::wait() {
  ToolResult result;
  int status = 0;
  // A signal may interrupt the wait, which then starts again. A successful waitpid reaps the
  // child, so a second wait() throws.
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // An exit with 3 gives 3; an end by SIGINT, signal 2, gives 130.
  result.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  result.out = read_file(files_ / "out");
  result.err = read_file(files_ / "err");
  return result;
}

ToolResult run_tool(const ToolCall& call) {
  return RunningTool(call).wait();
}

OnTerminal::OnTerminal(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       const std::string& working_folder) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("IVRA_")) entries.emplace_back(*entry);
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Everything that allocates is done before the fork, so the child goes straight to chdir and
  // execve.
  pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // execve does not search PATH. When it or chdir fails, the child leaves with 127 through
    // _exit, which runs none of the test's exit handlers and flushes none of its buffers a second
    // time.
    if (::chdir(working_folder.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

OnTerminal::~OnTerminal() {
  ::close(master_);
}

// The bytes pass through the terminal's line handling, so "\x03" acts as Ctrl+C while the terminal
// is in its usual mode. A short write counts as a failure.
void OnTerminal::type(const std::string& keys) const {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("cannot type at the terminal");
}

int OnTerminal::wait() const {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void make_demo_board(const std::string& folder) {
  ToolResult made = run_tool({kMakeDemoBoard, {folder, kMkpcbtxt}, {}, {}, {}});
  if (made.status != 0) throw std::runtime_error("make-demo-board failed: " + made.err);
}

}  // namespace ivra::tools::testing
