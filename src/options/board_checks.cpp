/*
 * Looks at the board before a command runs and judges the outcome by it afterwards. before_command
 * keeps entry 418 and the PPE file's presence in the object, and in a dry run also asks the
 * command interpreter and the drive mapping for the first refusal the run would meet. observe_end
 * then reads the entry again and compares it with the kept one, so it needs the same object
 * before_command was called on. The interpreter is asked through a child process whose exit status
 * and two output streams check_command turns into a refusal or none.
 */
#include "options/board_checks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "installer/outcome.hpp"
#include "options/board_file.hpp"
#include "platform/posix/spawn.hpp"
#include "tools/dos_path.hpp"
#include "tools/tool_error.hpp"

namespace ivra::options {

namespace {

using installer::CheckRefusal;

// All of what a descriptor gives until its end.
std::string drain(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the text like the end of the pipe does: what came before it is kept.
    if (got <= 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// A non-zero error is the errno of a failed pipe or start, and status is then still -1. A child
// ended by a signal also leaves -1, but with error 0.
struct Answer {
  int status = -1;  // -1: it could not be started, or did not exit
  std::string out;
  std::string err;
  int error = 0;
};

// `program` with `args`, nothing on its standard input, what it writes on
// the other two kept. Both pipes are read after the end: what a check
// writes is a line or two.
Answer ask(const std::string& program, const std::vector<std::string>& args) {
  Answer answer;
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  if (::pipe2(out.data(), O_CLOEXEC) != 0) {
    answer.error = errno;
    return answer;
  }
  if (::pipe2(err.data(), O_CLOEXEC) != 0) {
    answer.error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return answer;
  }
  platform::posix::FileActions actions;
  actions.open_to(STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  actions.dup_to(out[1], STDOUT_FILENO);
  actions.dup_to(err[1], STDERR_FILENO);
  sigset_t mask;
  sigemptyset(&mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signo : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) sigaddset(&defaults, signo);
  const platform::posix::Spawned child =
      platform::posix::spawn_child(program, args, actions.get(), mask, defaults);
  ::close(out[1]);
  ::close(err[1]);
  if (child.error != 0) {
    answer.error = child.error;
  } else {
    // drain ends only when no write end is open, which is why the parent closed its own two first.
    // The exit status is collected after both reads.
    answer.out = drain(out[0]);
    answer.err = drain(err[0]);
    int status = 0;
    pid_t waited = 0;
    do {
      waited = ::waitpid(child.pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == child.pid && WIFEXITED(status)) answer.status = WEXITSTATUS(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return answer;
}

// The host path of `dos_path` through the interpreter's drive mapping, or
// the refusal the command would meet there.
std::optional<CheckRefusal> unmapped(const std::string& what, const std::string& dos_path) {
  // Only whether resolve throws matters here, so the path it gives is dropped.
  try {
    (void)tools::DriveMap::from_environment().resolve(dos_path);
    return std::nullopt;
  } catch (const tools::ToolError& error) {
    return CheckRefusal{"drive-unmapped", what + " " + dos_path + " is on no drive the command " +
                                              "interpreter has: " + error.what()};
  }
}

// Whether `dos_path` names a regular file; nullopt when it cannot be
// looked for.
std::optional<bool> file_there(const std::string& dos_path) {
  try {
    const std::string host = tools::DriveMap::from_environment().resolve(dos_path);
    struct stat info {};
    // A stat that fails gives false, as does a folder; nullopt comes only from the drive mapping
    // refusing the path.
    return ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  } catch (const tools::ToolError&) {
    return std::nullopt;
  }
}

std::optional<bool> ppe_seen(installer::PpeCheck check) {
  switch (check) {
    case installer::PpeCheck::found:
      return true;
    case installer::PpeCheck::not_found:
      return false;
    case installer::PpeCheck::not_checked:
    case installer::PpeCheck::unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace

Observed observe_end(installer::Outcome& outcome, const BoardChecksOnDisk& checks) {
  using installer::OutcomeKind;
  Observed seen;
  // Without a text file there is nothing to read back, and the outcome stays as it came.
  if (outcome.text_file.empty()) return seen;
  const EntryNow now = read_entry_now(outcome.text_file);
  // When the entry was looked at before the command but could not be read, before stays unset: the
  // text read now may already be the command's work.
  if (checks.before()) {
    if (checks.before()->read) seen.before = checks.before()->text;
  } else if (now.read) {
    seen.before = now.text;
  }
  if (now.read) seen.after = now.text;
  const bool install = outcome.job == installer::Job::install;
  // The look made before the command; an installed outcome that carries its own check replaces it
  // below, even with nullopt when that check is unknown.
  if (install) seen.ppe_found = checks.ppe_found();
  switch (outcome.kind) {
    case OutcomeKind::installed:
      // Success is withdrawn only on a text that was read and differs. If the file cannot be read
      // now, the outcome stays installed.
      if (now.read && now.text != outcome.new_text) {
        outcome.kind = OutcomeKind::entry_not_set;
        outcome.entry_now = now.text;
      } else {
        outcome.already = seen.before == outcome.new_text;
      }
      // Looked for after the command: what it found is the newer word.
      if (outcome.ppe != installer::PpeCheck::not_checked) seen.ppe_found = ppe_seen(outcome.ppe);
      break;
    case OutcomeKind::dry_run:
      outcome.already = seen.before == outcome.new_text;
      // Nothing was written, so the text the install would set stands in for the one just read
      // from the file.
      seen.after = outcome.new_text;
      // The line says so, as after an install.
      if (install && seen.ppe_found == false) outcome.ppe = installer::PpeCheck::not_found;
      break;
    default:
      break;
  }
  return seen;
}

std::optional<CheckRefusal> check_command(const std::string& interpreter, const std::string& whole,
                                          const std::string& shown) {
  const Answer answer = ask(interpreter, {"--check", "/C", whole});
  const std::string said = first_line(answer.err);
  // Status 0 alone is not enough, since a program that ignores --check may end with 0 too: the
  // output must also begin with a slash.
  if (answer.status == 0 && !answer.out.empty() && answer.out.front() == '/') return std::nullopt;
  // This range is taken as the interpreter's own refusals, with the first line of its standard
  // error as the detail. Status 1, say, falls through to check-unsupported.
  if (answer.status >= 122 && answer.status <= 127) {
    return CheckRefusal{std::string(installer::status_reason(answer.status)),
                        "the command interpreter would end with status " +
                            std::to_string(answer.status) + " (" + said + "): " + shown};
  }
  if (answer.error != 0) {
    return CheckRefusal{"interpreter-not-started",
                        "the command interpreter " + interpreter +
                            " could not be started: " + std::strerror(answer.error)};
  }
  // Everything else lands here: another status, a 0 without the slash, or a child ended by a
  // signal.
  return CheckRefusal{"check-unsupported",
                      "the command interpreter " + interpreter +
                          " cannot check a command without running it (ivra-command can), so "
                          "nothing of the command was checked"};
}

std::optional<CheckRefusal> BoardChecksOnDisk::before_command(
    installer::Job job, const installer::PlannedCommand& planned) {
  const bool install = job == installer::Job::install;
  // Read in every run, not just a dry one, because observe_end needs the earlier text to tell a
  // change from an entry that was already so.
  before_ = read_entry_now(planned.text_file);
  if (install) ppe_found_ = file_there(planned.ppe_file);
  // In the order the run meets them: the interpreter takes the command
  // apart and finds the utility, which opens the text file.
  if (options_.dry_run) {
    if (auto refusal = check_command(options_.interpreter, planned.whole, planned.shown))
      return refusal;
    // Comes before the test of the read, which fails on an unmapped drive too and would report it
    // as text-file-unreadable.
    if (auto refusal = unmapped("the text file", planned.text_file)) return refusal;
    if (!before_->read) {
      return CheckRefusal{"text-file-unreadable", "entry 418 of " + planned.text_file +
                                                      " cannot be read: " + before_->problem};
    }
    // A PPE file on no known drive stops a dry run even without --require-ppe; one that is merely
    // absent does not, and observe_end notes it in the outcome.
    if (install) {
      if (auto refusal = unmapped("the PPE file", planned.ppe_file)) return refusal;
    }
  }
  // Applies to real runs as well. An unset ppe_found_ also differs from true, so a file that could
  // not be looked for is refused like a missing one, with its own wording.
  if (install && options_.require_ppe && ppe_found_ != true) {
    return CheckRefusal{"ppe-missing",
                        "the PPE file " + planned.ppe_file +
                            (ppe_found_ ? " is not there" : " cannot be looked for") +
                            " (--require-ppe)"};
  }
  return std::nullopt;
}

}  // namespace ivra::options
