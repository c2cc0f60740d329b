#include "tools/dos_program.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "message/escaped.hpp"
#include "platform/interpreter_status.hpp"
#include "platform/posix/child_wait.hpp"
#include "platform/posix/die_of.hpp"
#include "tools/command_error.hpp"
#include "tools/dos_run_names.hpp"
#include "tools/dos_script.hpp"
#include "tools/emulator_start.hpp"
#include "tools/kept_files.hpp"
#include "tools/private_folder.hpp"
#include "tools/redirection.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using platform::InterpreterStatus;

constexpr std::string_view kEmulator = "dosbox";
constexpr std::string_view kEmulatorPackage = "dosbox";
constexpr std::string_view kConfigurationName = "DOSBOX.CONF";
constexpr std::string_view kLogName = "DOSBOX.LOG";
constexpr std::chrono::seconds kDefaultBound{60};
constexpr std::chrono::seconds kLongestBound{86400};
// Time the emulator gets to close after being asked to, at the bound or on
// an ending signal. It holds nothing to save, and asked while it starts up
// it does not hear; and this stays well inside the grace the installer
// gives this interpreter, so that the folder is always removed in time.
constexpr std::chrono::seconds kEndGrace{1};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string extension_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = upper(c);
  return ext;
}

[[noreturn]] void fail(InterpreterStatus status, const std::string& message) {
  throw CommandError(status, message);
}

// The emulator on PATH, as a shell would find it; nullopt when none.
std::optional<std::string> find_emulator() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(kEmulator);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

void write_whole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw ToolError("Cannot write " + path);
}

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void copy_to_standard_output(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // a reader that went away: nothing more to tell it
    done += static_cast<std::size_t>(wrote);
  }
}

std::string last_line(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

// Ends the emulator when the bound runs out: asks first, then kills. The
// process is reached through a pidfd where the system has them, so a
// process that has ended and been waited for is never mistaken for another
// one with its number. (The system calls are made directly: the C library's
// declarations of them are not usable from C++ in every release.)
class Watchdog {
 public:
  Watchdog(pid_t pid, std::chrono::seconds bound)
      : pid_(pid), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
    thread_ = std::thread([this, bound] { watch(bound); });
  }
  ~Watchdog() {
    stop();
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Called once the emulator has been waited for.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const { return fired_.load(); }

 private:
  void watch(std::chrono::seconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_.wait_for(lock, bound, [this] { return stopped_; })) return;
    fired_ = true;
    send(SIGTERM);
    if (woken_.wait_for(lock, kEndGrace, [this] { return stopped_; })) return;
    send(SIGKILL);
  }
  void send(int signo) const {
    if (pidfd_ >= 0) {
      ::syscall(SYS_pidfd_send_signal, pidfd_, signo, nullptr, 0);
    } else {
      ::kill(pid_, signo);
    }
  }

  pid_t pid_;
  int pidfd_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopped_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// The emulator's home is the private folder (it may keep a settings file
// there), and SDL draws nowhere and plays nothing. Set in this process's own
// environment, which the emulator inherits: nothing else runs here after it.
void set_emulator_environment(const std::string& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The program's name as DOS is given it: as written, with the extension it
// was found by when the word had none.
std::string dos_name(const DosCommand& command) {
  const std::size_t start = command.word.find_last_of("\\/:");
  const std::string_view name = start == std::string::npos
                                    ? std::string_view(command.word)
                                    : std::string_view(command.word).substr(start + 1);
  if (name.find('.') != std::string_view::npos) return command.word;
  return command.word + extension_of(command.program);
}

}  // namespace

std::optional<DosForm> dos_form(const std::string& path) {
  const std::string ext = extension_of(path);
  if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::access(path.c_str(), R_OK) != 0)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::array<char, 4> head{};
  in.read(head.data(), head.size());
  const std::string_view start(head.data(), static_cast<std::size_t>(in.gcount()));
  // A host program, whatever its name says, is the host's to run.
  if (start.starts_with("#!") || start ==
                                     "\x7F"
                                     "ELF")
    return std::nullopt;
  if (ext == ".COM") return DosForm::com;
  if (ext == ".BAT") return DosForm::batch;
  return start.starts_with("MZ") || start.starts_with("ZM") ? std::optional(DosForm::exe)
                                                            : std::nullopt;
}

std::chrono::seconds dos_bound(const char* value) {
  if (value == nullptr) return kDefaultBound;
  const std::string_view text = value;
  long long seconds = 0;
  bool good = !text.empty() && text.size() <= 6;  // 86400 has five digits
  for (std::size_t i = 0; good && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') good = false;
    seconds = seconds * 10 + (text[i] - '0');
  }
  if (!good || seconds < 1 || seconds > kLongestBound.count())
    throw ToolError(std::string(kDosTimeoutVariable) +
                    " must be a whole number of seconds from 1 to 86400, not \"" +
                    std::string(text) + "\"");
  return std::chrono::seconds(seconds);
}

namespace {

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string check_dos_program(const DriveMap& drives, const DosCommand& command) {
  // No line of a batch file can hold these.
  if (command.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    fail(InterpreterStatus::syntax_error, "Syntax error");
  // Refused, never cut: DOS would hand the program the first 126 bytes.
  const std::string tail = dos_tail(command.text);
  if (const std::string problem = dos_tail_problem(tail); !problem.empty())
    fail(InterpreterStatus::syntax_error, problem);
  // The batch file's own limit: DOS's shell drops a Ctrl+Z in a line.
  if (tail.find('\x1A') != std::string::npos)
    fail(InterpreterStatus::syntax_error,
         "The command tail holds a Ctrl+Z, which DOS's shell drops from a batch file's line");
  (void)dos_bound(std::getenv(std::string(kDosTimeoutVariable).c_str()));
  const std::optional<std::string> emulator = find_emulator();
  if (!emulator)
    fail(InterpreterStatus::not_found,
         "Bad command or file name\n" + command.word +
             " is a DOS program; running it needs DOSBox, from the Debian package " +
             std::string(kEmulatorPackage));
  const char current = drives.current_drive();
  if (drives.root(current).empty())
    fail(InterpreterStatus::cannot_start,
         command.word + " is a DOS program, and DOS needs its current drive " +
             std::string(1, current) + ": mapped to a folder (IVRA_DRIVE_" +
             std::string(1, current) + ")");
  return *emulator;
}

int run_dos_program(const DriveMap& drives, const DosCommand& command) {
  const std::optional<std::string> emulator = check_dos_program(drives, command);
  const std::string tail = dos_tail(command.text);
  const std::chrono::seconds bound =
      dos_bound(std::getenv(std::string(kDosTimeoutVariable).c_str()));

  DosSetup setup;
  setup.current_drive = drives.current_drive();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& root = drives.root(letter);
    std::error_code error;
    if (!root.empty() && std::filesystem::is_directory(root, error))
      setup.roots[static_cast<std::size_t>(letter - 'A')] =
          std::filesystem::absolute(root).lexically_normal().string();
  }
  setup.private_drive = '\0';
  for (char letter = 'Y'; letter >= 'A' && setup.private_drive == '\0'; --letter)
    if (drives.root(letter).empty() && letter != setup.current_drive) setup.private_drive = letter;
  if (setup.private_drive == '\0')
    fail(InterpreterStatus::cannot_start,
         "Every drive letter is mapped; the DOS emulator needs one for itself");
  setup.program = dos_program_path(drives, command.word, dos_name(command), setup);
  setup.line = with_program(without_redirections(command.text), setup.program);
  setup.batch = command.form == DosForm::batch;
  std::vector<std::string> folders = check_dos_tail_paths(drives, tail);
  // The program's own folder and the current folder, where it finds what
  // it names without a folder, are looked at too.
  folders.push_back(parent_of(command.program));
  folders.push_back(setup.roots[static_cast<std::size_t>(setup.current_drive - 'A')]);
  check_dos_redirection_names(drives, command.redirections);
  // Checked as for a host program; DOS then opens the files itself. CON is
  // this interpreter's own stream: for output, what DOS writes is copied
  // there; for input it is DOS's keyboard, which nobody types on.
  const HostRedirections host = host_redirections(drives, command.redirections);
  setup.append = command.redirections.append;

  // The ending signals and SIGINT from here on are held and then passed on
  // to the emulator, which closes at once when asked; held from before the
  // private folder is made, so that one coming at any moment finds it to
  // remove (the folder goes before the signals are let through again).
  // DOS's keyboard is not the terminal, and DOSBox starting up does not hear
  // an interrupt: a Ctrl+C typed at the terminal is passed on too.
  platform::posix::ChildWait wait(platform::posix::TypedInterrupt::passed_on);
  const std::string parent = private_folder_parent();
  // Those of runs that were killed before they could remove their own.
  sweep_private_folders(parent);
  PrivateFolder folder(parent);
  setup.private_folder = folder.path();
  for (const std::string& redirected : make_dos_links(setup, host.input, host.output))
    folders.push_back(parent_of(redirected));
  write_whole(folder / kConfigurationName, dos_configuration(setup));
  write_whole(folder / kDosBatchName, dos_batch(setup));
  const KeptFiles kept(folders);

  set_emulator_environment(folder.path());
  // The emulator starts with the signal mask this interpreter was started
  // with, in the private folder, and dies with this process.
  const EmulatorProcess child =
      start_emulator(*emulator, {"-conf", std::string(kConfigurationName)}, folder.path(),
                     folder / kLogName, wait.old_mask());
  if (child.error != 0)
    fail(InterpreterStatus::cannot_start,
         "Cannot execute " + *emulator + ": " + std::strerror(child.error));
  platform::posix::ChildEnd end;
  bool timed_out = false;
  {
    Watchdog watchdog(child.pid, bound);
    end = wait.until_ended(child.pid, kEndGrace);
    watchdog.stop();
    timed_out = watchdog.fired();
  }
  for (const std::string& problem : kept.restore())
    std::fprintf(stderr, "ivra-command: %s\n", ivra::message::escaped_for_message(problem).c_str());
  // Asked to end, the interpreter ends as the program did: a DOS program
  // that had finished of itself has its errorlevel told, as a host
  // program's status is; otherwise this process dies of the signal.
  const std::string level = read_whole(folder / kDosLevelName).value_or("");
  if (end.ending_signal != 0 && parse_level(level) < 0) {
    folder.remove();
    platform::posix::die_of(end.ending_signal);
  }
  if (end.error != 0)
    fail(InterpreterStatus::cannot_start,
         std::string("Lost the DOS emulator: ") + std::strerror(end.error));

  // What the program wrote, also when it had to be ended.
  if (!setup.output) {
    if (std::optional<std::string> out = read_whole(folder / kDosOutputName))
      copy_to_standard_output(*out);
  }
  if (timed_out)
    fail(InterpreterStatus::timed_out, command.word + " did not end within " +
                                           std::to_string(bound.count()) + " s and was ended (" +
                                           std::string(kDosTimeoutVariable) + " sets the bound)");
  const std::string log = read_whole(folder / kLogName).value_or("");
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
    fail(InterpreterStatus::cannot_start, "The DOS emulator failed: " + last_line(log));
  if (last_line(level).starts_with(kDosMissingMarker))
    fail(InterpreterStatus::cannot_start,
         "DOS cannot find " + setup.program + " (a name DOS cannot spell?)");
  const int errorlevel = parse_level(level);
  if (errorlevel < 0)
    fail(InterpreterStatus::cannot_start,
         "The DOS emulator ended without running " + setup.program + ": " + last_line(log));
  return errorlevel;
}

}  // namespace ivra::tools
