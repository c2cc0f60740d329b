#include "tools/dos_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/posix/input_decoder.hpp"
#include "platform/shared_screen.hpp"
#include "tools/command_error.hpp"
#include "tools/dos_link.hpp"
#include "tools/dos_run_names.hpp"
#include "tools/dos_script.hpp"
#include "tools/dos_view.hpp"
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

// DOS's error codes that a start or an open can meet, in words.
std::string dos_error_text(int code) {
  switch (code) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 8:
      return "not enough memory";
    case 11:
      return "not a program DOS can load";
    default:
      return "DOS error " + std::to_string(code);
  }
}

// The launcher DOS runs, assembled with ivra-command: beside it in the
// build, under lib/ivra-install where it is installed.
std::string find_launcher() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kDosLauncherName, folder / "../lib/ivra-install" / kDosLauncherName}) {
      if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  throw ToolError("The DOS launcher " + std::string(kDosLauncherName) +
                  " is missing beside ivra-command (and in ../lib/ivra-install)");
}

void copy_whole(const std::string& from, const std::string& to) {
  const std::optional<std::string> bytes = read_whole(from);
  if (!bytes) throw ToolError("Cannot read " + from);
  write_whole(to, *bytes);
}

// Keystrokes for DOS from a stream of terminal-like bytes, decoded as the
// console decodes a terminal's keys.
class DecodedKeys final : public DosKeySource {
 public:
  explicit DecodedKeys(int fd) : fd_(fd) {}
  int fd() const override { return fd_; }
  void feed(std::string_view bytes) override { decoder_.feed(bytes, now()); }
  std::optional<DosKey> take_key() override {
    const std::optional<platform::Keystroke> key = decoder_.take_key();
    if (!key) return std::nullopt;
    return DosKey{key->scan, key->code};
  }
  std::optional<int> milliseconds_to_deadline() override {
    const std::optional<platform::posix::Millis> due = decoder_.deadline();
    if (!due) return std::nullopt;
    return static_cast<int>(std::max<platform::posix::Millis::rep>(0, (*due - now()).count()));
  }
  void expire() override { decoder_.expire(now()); }

 private:
  static platform::posix::Millis now() {
    return std::chrono::duration_cast<platform::posix::Millis>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  int fd_;
  platform::posix::InputDecoder decoder_;
};

// A video mode as DOS manuals write it: 13h.
std::string hex_byte(std::uint8_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string out;
  if (value >= 16) out += kDigits[value >> 4];
  out += kDigits[value & 15];
  return out + "h";
}

// The link's delays, for the benchmark: nothing unless a file is named.
class Trace {
 public:
  explicit Trace(const char* path) {
    if (path != nullptr && *path != '\0')
      fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  ~Trace() {
    if (fd_ >= 0) ::close(fd_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void line(std::string_view what) const {
    if (fd_ < 0) return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const std::string text = std::string(what) + " " + std::to_string(now.count()) + "\n";
    (void)::write(fd_, text.data(), text.size());
  }

 private:
  int fd_ = -1;
};

// The descriptor of the screen the caller shares, as the environment names
// it; nullopt when it names none that holds a screen file.
std::optional<int> shared_screen_descriptor() {
  const char* value = std::getenv(platform::kSharedScreenVariable);
  if (value == nullptr || *value == '\0' || std::string_view(value).size() > 6) return std::nullopt;
  int fd = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    fd = fd * 10 + (*c - '0');
  }
  struct stat info {};
  if (fd <= STDERR_FILENO || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(platform::kSharedScreenSize))
    return std::nullopt;
  // Nothing this interpreter starts needs it.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

std::optional<platform::SharedScreen> read_shared_screen(int fd) {
  std::string bytes(platform::kSharedScreenSize, '\0');
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    return std::nullopt;
  return platform::decode_shared_screen(bytes);
}

void hand_back_screen(int fd, const DosScreen& screen) {
  platform::SharedScreen back;
  back.cells = screen.cells;
  back.column = std::min<std::uint8_t>(screen.cursor_column, 79);
  back.row = std::min<std::uint8_t>(screen.cursor_row, 24);
  back.handed_back = true;
  const std::string bytes = platform::encode_shared_screen(back);
  (void)::pwrite(fd, bytes.data(), bytes.size(), 0);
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
  // A batch file's tail goes through a line of the emulator's shell, which
  // drops a Ctrl+Z.
  if (command.form == DosForm::batch && tail.find('\x1A') != std::string::npos)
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
  setup.tail = tail;
  setup.batch = command.form == DosForm::batch;
  const std::string launcher = find_launcher();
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
  // DOS starts on the screen its caller shares, or a blank one; the link
  // then follows it.
  const std::optional<int> shared_fd = shared_screen_descriptor();
  const std::optional<platform::SharedScreen> shared =
      shared_fd ? read_shared_screen(*shared_fd) : std::nullopt;
  DosScreen start;
  if (shared) {
    start.cells = shared->cells;
    start.cursor_column = shared->column;
    start.cursor_row = shared->row;
  } else {
    for (std::size_t i = 0; i < start.cells.size(); i += 2) {
      start.cells[i] = ' ';
      start.cells[i + 1] = 0x07;
    }
  }
  setup.screen = start;
  setup.secret = make_dos_secret();
  DosLink link(setup.secret, start);
  setup.link_port = link.port();
  // On a terminal the screen is shown there live and its keys are DOS's;
  // without one, standard input's bytes are the keys.
  const bool on_terminal = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
  DecodedKeys keys(STDIN_FILENO);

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
  write_whole(folder / kDosParametersName, dos_parameters(setup));
  copy_whole(launcher, folder / kDosLauncherName);
  if (setup.batch) {
    write_whole(folder / kDosWrapperName, dos_wrapper(setup));
    write_whole(folder / kDosSwitchName, std::string(dos_switch_program()));
  }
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
    std::optional<DosTerminalView> view;
    if (on_terminal) view.emplace(STDOUT_FILENO, start, !shared);
    Trace trace(std::getenv(std::string(kDosTraceVariable).c_str()));
    link.start(
        &keys,
        [&view, &trace](const DosScreen& screen, std::uint8_t mode) {
          if (view) view->show(screen, mode);
          trace.line("shown");
        },
        [&trace] { trace.line("delivered"); });
    Watchdog watchdog(child.pid, bound);
    end = wait.until_ended(child.pid, kEndGrace);
    watchdog.stop();
    timed_out = watchdog.fired();
    link.finish();
  }
  // The screen as the program left it goes back to the caller that shared
  // it.
  if (shared) hand_back_screen(*shared_fd, link.screen());
  for (const std::string& problem : kept.restore())
    std::fprintf(stderr, "ivra-command: %s\n", ivra::message::escaped_for_message(problem).c_str());
  // Asked to end, the interpreter ends as the program did: a DOS program
  // that had finished of itself has its errorlevel told, as a host
  // program's status is; otherwise this process dies of the signal.
  const std::optional<DosReport> report =
      parse_report(read_whole(folder / kDosReportName).value_or(""));
  if (end.ending_signal != 0 && (!report || report->kind != DosReport::Kind::ended)) {
    folder.remove();
    platform::posix::die_of(end.ending_signal);
  }
  if (end.error != 0)
    fail(InterpreterStatus::cannot_start,
         std::string("Lost the DOS emulator: ") + std::strerror(end.error));

  // What the program wrote, also when it had to be ended; then what it
  // left on the screen.
  if (!setup.output) {
    if (std::optional<std::string> out = read_whole(folder / kDosOutputName))
      copy_to_standard_output(*out);
  }
  if (!on_terminal && !shared) {
    if (const std::optional<std::uint8_t> mode = link.graphics_mode())
      copy_to_standard_output("(The DOS program switched to graphics mode " + hex_byte(*mode) +
                              ", which is not shown here.)\n");
    if (link.screen().cells != start.cells) copy_to_standard_output(screen_text(link.screen()));
  }
  if (timed_out)
    fail(InterpreterStatus::timed_out, command.word + " did not end within " +
                                           std::to_string(bound.count()) + " s and was ended (" +
                                           std::string(kDosTimeoutVariable) + " sets the bound)");
  const std::string log = read_whole(folder / kLogName).value_or("");
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
    fail(InterpreterStatus::cannot_start, "The DOS emulator failed: " + last_line(log));
  if (!report)
    fail(InterpreterStatus::cannot_start,
         "The DOS emulator ended without running " + setup.program + ": " + last_line(log));
  switch (report->kind) {
    case DosReport::Kind::ended:
      break;
    case DosReport::Kind::not_started:
      // File or path not found: the host found the file, and DOS does not
      // reach it under that name.
      if (report->code == 2 || report->code == 3)
        fail(InterpreterStatus::cannot_start,
             "DOS cannot find " + setup.program + " (a name DOS cannot spell?)");
      fail(InterpreterStatus::cannot_start,
           "DOS cannot start " + setup.program + " (" + dos_error_text(report->code) + ")");
    case DosReport::Kind::not_opened: {
      const std::string& name = report->input ? *setup.input : *setup.output;
      fail(InterpreterStatus::redirection_failed,
           "DOS cannot open " + name + " (" + dos_error_text(report->code) + ")");
    }
    case DosReport::Kind::bad_parameters:
      fail(InterpreterStatus::cannot_start, "The DOS launcher could not read its parameters");
  }
  const int errorlevel = report->code;
  return errorlevel;
}

}  // namespace ivra::tools
