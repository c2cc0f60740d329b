// ivra-install: the PPE hook installer in the terminal it is started from.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/program_options.hpp"
#include "installer/driver.hpp"
#include "installer/ending.hpp"
#include "message/escaped.hpp"
#include "options/answer_keys.hpp"
#include "options/board_checks.hpp"
#include "options/board_file.hpp"
#include "options/dry_run.hpp"
#include "options/install_options.hpp"
#include "options/interpreter.hpp"
#include "options/outcome_json.hpp"
#include "platform/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/posix/cp437.hpp"
#include "platform/posix/die_of.hpp"
#include "platform/posix/posix_busy_cost.hpp"
#include "platform/posix/posix_display.hpp"
#include "platform/posix/posix_launcher.hpp"
#include "platform/posix/posix_streams.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/sequences.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/supervisor.hpp"
#include "platform/posix/terminal_kind.hpp"
#include "platform/posix/terminal_session.hpp"
#include "platform/posix/tty_io.hpp"
#include "ppe_check.hpp"

namespace {

using namespace ivra::platform;

// The outcome line as standard error shows it: UTF-8; on a terminal from
// the first column of the row the hand-back left the cursor on (the row
// below the screen as drawn, kept for the prompt), fitted to that row, and
// the rest of the row cleared, so that what the screen showed there does
// not read as part of the line. Anywhere else (a file, a pipe, a script)
// the line is whole.
std::string shown_line(const ivra::installer::Outcome& outcome) {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::string line = terminal ? "\r" : "";
  for (char c : terminal
                    ? ivra::installer::fitted_line(outcome, ivra::installer::kTerminalLineColumns)
                    : ivra::installer::outcome_line(outcome)) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 32 && byte < 127) {
      line += c;
    } else {
      line += posix::cp437_utf8(byte);
    }
  }
  if (terminal) line += posix::seq::kEraseToRowEnd;
  line += '\n';
  return line;
}

// Where the run stands, for the supervisor's line should the program be
// killed outright: the job, and once the command is built the text file it
// names and the text it sets entry 418 to, and whether it was started.
struct KillNote {
  ivra::installer::Job job = ivra::installer::Job::install;
  bool started = false;
  std::string text_file;
  std::string new_text;

  void publish() const {
    posix::publish_note(std::string(1, job == ivra::installer::Job::uninstall ? 'u' : 'i') +
                        (started ? '1' : '0') + std::to_string(text_file.size()) + ':' + text_file +
                        new_text);
  }
  static KillNote from(std::string_view bytes) {
    KillNote note;
    if (bytes.size() < 2) return note;
    note.job = bytes[0] == 'u' ? ivra::installer::Job::uninstall : ivra::installer::Job::install;
    note.started = bytes[1] == '1';
    const std::size_t colon = bytes.find(':');
    std::size_t size = 0;
    if (colon == std::string_view::npos ||
        std::from_chars(bytes.data() + 2, bytes.data() + colon, size).ec != std::errc())
      return note;
    note.text_file = bytes.substr(colon + 1, size);
    note.new_text = bytes.substr(std::min(bytes.size(), colon + 1 + size));
    return note;
  }
};

// The supervisor's line for a death the program could not tell of: once
// the command had started, from what entry 418 holds now that nothing of
// the command runs.
std::string untold_line(std::string_view bytes, int signo) {
  const KillNote note = KillNote::from(bytes);
  ivra::installer::Outcome outcome;
  outcome.kind = ivra::installer::OutcomeKind::killed;
  outcome.job = note.job;
  outcome.signal = signo;
  if (note.started) {
    outcome.text_file = note.text_file;
    const auto now = ivra::options::read_entry_now(note.text_file);
    if (now.read) {
      outcome.entry_now = now.text;
      if (now.text == note.new_text)
        outcome.kind = ivra::installer::OutcomeKind::killed_after_install;
    } else {
      outcome.entry_problem = now.problem;
    }
  }
  return shown_line(outcome);
}

// Where the signal guard keeps the line for a signal: the terminal
// session's, or the guard of a run with no terminal.
using FarewellBoard = std::function<void(int signo, std::string_view line)>;

// A signal that ends the program at any moment but during the command (the
// launcher takes those) leaves a line too, written by the signal handler:
// the guard holds one ready for each such signal, in the outcome's words
// for where the run stands.
void publish_farewells(const FarewellBoard& board, ivra::installer::OutcomeKind kind,
                       ivra::installer::Job job) {
  auto publish = [&](int signo) {
    ivra::installer::Outcome outcome;
    outcome.kind = kind;
    outcome.job = job;
    outcome.signal = signo;
    board(signo, shown_line(outcome));
  };
  for (int signo : posix::kTerminatingSignals) publish(signo);
  for (int signo : posix::kCrashSignals) publish(signo);
  // Without a terminal an interrupt ends the program as they do.
  publish(SIGINT);
}

// Once the command has done its work, a signal no longer means "not
// installed": the farewells say what became of it.
class FarewellLauncher final : public Launcher {
 public:
  FarewellLauncher(Launcher& inner, FarewellBoard board, ivra::installer::Job job, KillNote& note)
      : inner_(inner), board_(std::move(board)), job_(job), note_(note) {}
  std::vector<std::string> environment() const override { return inner_.environment(); }
  LaunchReport run(const std::string& program, const std::vector<std::string>& args) override {
    note_.started = true;
    note_.publish();
    const LaunchReport report = inner_.run(program, args);
    if (report.result == LaunchResult::started && report.ending_signal == 0)
      publish_farewells(board_, ivra::installer::OutcomeKind::killed_after_install, job_);
    return report;
  }
  void share_screen(const ivra::platform::SharedScreen& screen) override {
    inner_.share_screen(screen);
  }
  std::optional<ivra::platform::SharedScreen> take_shared_screen() override {
    return inner_.take_shared_screen();
  }

 private:
  Launcher& inner_;
  FarewellBoard board_;
  ivra::installer::Job job_;
  KillNote& note_;
};

// What the command line asked for, and the interpreter found for it.
struct Run {
  const ivra::options::InstallOptions& options;
  const std::string& interpreter;
  ivra::installer::Request request;
  KillNote& note;
};

// The launcher a run uses: the interpreter as found, and in a dry run one
// that starts nothing.
class RunLauncher {
 public:
  RunLauncher(Launcher& system, const Run& run)
      : found_(system, run.interpreter), dry_(found_), dry_run_(run.options.dry_run) {}
  Launcher& get() { return dry_run_ ? static_cast<Launcher&>(dry_) : found_; }

 private:
  ivra::options::FoundInterpreter found_;
  ivra::options::DryRunLauncher dry_;
  bool dry_run_;
};

// No terminal at all (a job under CI, a daemon): the screen is kept in
// memory, the keys come from standard input and the text goes to standard
// output, even should one of them be a terminal we do not control. With the
// answers given as options nothing is read and nothing is shown. A signal
// that ends the program still leaves its line, as on a terminal; with
// nothing to hand back, that is all the guard does.
ivra::installer::Outcome run_without_terminal(posix::PosixStreams& streams, const Run& run,
                                              posix::SignalKeys signal_keys) {
  posix::SignalGuard guard;
  const FarewellBoard board = [&guard](int signo, std::string_view line) {
    guard.publish_farewell(signo, line);
  };
  headless::HeadlessDisplay display;
  headless::FreeBusyCost busy;
  posix::PosixLauncher system(nullptr, posix::kChildGrace, signal_keys);
  RunLauncher run_launcher(system, run);
  FarewellLauncher launcher(run_launcher.get(), board, run.request.job, run.note);
  publish_farewells(board, ivra::installer::OutcomeKind::killed, run.request.job);
  if (!run.options.answers.empty()) {
    ivra::options::AnswerKeys keys(run.options.answers);
    ivra::options::AnswerStreams quiet(nullptr);
    Platform platform{display, keys, quiet, busy, launcher};
    return ivra::installer::run_installer(platform, run.request);
  }
  streams.no_console();
  headless::ScriptedKeyboard keyboard;
  Platform platform{display, keyboard, streams, busy, launcher};
  return ivra::installer::run_installer(platform, run.request);
}

ivra::installer::Outcome run_on_terminal(int tty, posix::TerminalKind kind,
                                         posix::PosixStreams& streams, const Run& run) {
  // The session hands the terminal back when it goes out of scope, after the
  // installer's end; signals and crashes are its guard's business.
  posix::TerminalSession session(tty, kind);
  // The outcome line takes the row the result screens leave for the
  // prompt, whatever the ending: below the screen as drawn, never over it.
  session.set_prompt_row(ivra::installer::kPromptRow, ::isatty(STDERR_FILENO) != 0);
  posix::PosixDisplay display(session);
  posix::PosixKeyboard terminal_keys(session);
  // Answers given as options are typed in place of the operator's keys.
  ivra::options::AnswerKeys answer_keys(run.options.answers);
  ivra::options::AnswerStreams answer_streams(&streams);
  const bool answered = !run.options.answers.empty();
  Keyboard& keyboard = answered ? static_cast<Keyboard&>(answer_keys) : terminal_keys;
  Streams& keys_streams = answered ? static_cast<Streams&>(answer_streams) : streams;
  // What was drawn before a pause, or before a read of redirected input,
  // is seen while the program waits.
  posix::PosixBusyCost busy([&session] { session.show(); });
  streams.before_read([&session] { session.show(); });
  struct Unhook {
    posix::PosixStreams& streams;
    ~Unhook() { streams.before_read({}); }  // the session goes first
  } unhook{streams};
  posix::PosixLauncher posix_launcher(&session);
  RunLauncher run_launcher(posix_launcher, run);
  const FarewellBoard board = [&session](int signo, std::string_view line) {
    session.publish_farewell(signo, line);
  };
  FarewellLauncher launcher(run_launcher.get(), board, run.request.job, run.note);
  publish_farewells(board, ivra::installer::OutcomeKind::killed, run.request.job);
  Platform platform{display, keyboard, keys_streams, busy, launcher};
  auto outcome = ivra::installer::run_installer(platform, run.request);
  // A dry run's preview comes first, below the echo of its command, and the
  // line after it.
  if (outcome.kind == ivra::installer::OutcomeKind::dry_run)
    session.set_prompt_row(ivra::installer::kPromptRow, false);
  return outcome;
}

// The outcome line goes out after the terminal has been handed back, in
// the terminal's own encoding, so that it stays on the screen to be read;
// then, when asked, the JSON object on standard output.
int finish(ivra::installer::Outcome outcome, const ivra::options::InstallOptions& options,
           const ivra::options::BoardChecksOnDisk& checks, const posix::PosixStreams& streams) {
  outcome.dry_run = options.dry_run;
  ivra::look_for_ppe(outcome);
  ivra::note_drive_mapping(outcome);
  const ivra::options::Observed seen = ivra::options::observe_end(outcome, checks);
  bool line_ended = streams.line_ended();
  if (outcome.kind == ivra::installer::OutcomeKind::dry_run && !options.quiet) {
    const auto now = ivra::options::read_entry_now(outcome.text_file);
    // On the terminal the preview takes the place of the hook screen below
    // its echo of the command, so that no bar of it runs into the lines.
    std::string preview =
        ::isatty(STDOUT_FILENO) != 0 ? "\r" + std::string(posix::seq::kEraseBelow) : std::string();
    preview += ivra::options::dry_run_preview(outcome.interpreter, outcome.command,
                                              outcome.text_file, now, outcome.new_text);
    (void)posix::write_all(STDOUT_FILENO, preview);
    line_ended = true;
  }
  (void)posix::write_all(STDERR_FILENO, shown_line(outcome));
  posix::publish_told();
  const int status = ivra::installer::exit_status(outcome);
  // On a line of its own, after the screens' transcript.
  if (options.json) {
    (void)posix::write_all(STDOUT_FILENO, std::string(line_ended ? "" : "\n") +
                                              ivra::options::outcome_json(outcome, seen, status) +
                                              "\n");
  }
  // Die of it, as the sender meant, now that the command's processes have
  // ended.
  if (ivra::installer::dies_of_signal(outcome)) posix::die_of(outcome.signal);
  return status;
}

// A refusal to start, said in its own message: with --json the object
// follows, with nothing of the board read.
int refuse_start(const ivra::options::InstallOptions& options, std::string_view reason) {
  if (options.json) {
    ivra::installer::Outcome outcome;
    outcome.kind = ivra::installer::OutcomeKind::refused;
    outcome.job = options.job;
    outcome.dry_run = options.dry_run;
    outcome.reason = std::string(reason);
    (void)posix::write_all(STDOUT_FILENO, ivra::options::outcome_json(outcome, {}, 1) + "\n");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  posix::supervise(untold_line);
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "ivra-install",
      .usage = "[OPTION]...",
      .help =
          "Installs the IVRA PPE on a bulletin board, full screen in the terminal it is\n"
          "started from (at least 80 columns by 25 rows). After any key it asks for\n"
          "three folders, each answer ended with Enter:\n"
          "  1. the folder of the board's text utility MKPCBTXT     (e.g. C:\\PCB)\n"
          "  2. the folder of the board's text file PCBTEXT         (e.g. C:\\PCB\\GEN)\n"
          "  3. the folder of the PPE, IVRA.PPE                     (e.g. C:\\PPE)\n"
          "then runs MKPCBTXT through the command interpreter that COMSPEC names\n"
          "(ivra-command when unset), so that entry 418 of PCBTEXT calls the PPE.\n"
          "Ctrl+C in an answer, then any key, stops without installing. Answers can\n"
          "also come on standard input, or as options:\n"
          "\n"
          "  --utility-dir DIR  --text-dir DIR  --ppe-dir DIR\n"
          "                 the three answers, all three or none: typed at the\n"
          "                 questions as if by the operator; no key is needed, and\n"
          "                 without a terminal nothing is drawn\n"
          "  --dry-run      everything up to the command and every check the run\n"
          "                 would meet (the utility, the drives, the text file, the\n"
          "                 PPE); the command is shown with entry 418 now and after,\n"
          "                 not run; nothing changes\n"
          "  --uninstall    puts entry 418 back to its text from before the install,\n"
          "                 from the backups; asks (or takes --utility-dir and\n"
          "                 --text-dir for) the first two folders only\n"
          "  --require-ppe  refuses the install, running nothing, when the PPE file\n"
          "                 is not there\n"
          "  -q, --quiet    with the answers as options: no screen is drawn and no\n"
          "                 key is read, even on a terminal; only the outcome line\n"
          "  --json         after the run, the outcome as one JSON object on one\n"
          "                 line of standard output (fields in ivra-install(1))\n"
          "\n"
          "Environment: COMSPEC names the command interpreter; ivra-command maps each\n"
          "DOS drive to the host folder in IVRA_DRIVE_C (any letter; the current\n"
          "drive, IVRA_CURRENT_DRIVE or else C:, is the host's / when it has none);\n"
          "IVRA_COLOURS=16 or 24bit chooses the colours.\n"
          "\n"
          "Exit status: 0 the board ends as asked, changed or already so (a dry run:\n"
          "it would); 1 it does not, or refused at the start; 2 a usage error;\n"
          "128+n ended by signal n. More in ivra-install(1).\n"};
  const auto split = ivra::options::split_command_line(argc, argv);
  const auto arguments =
      ivra::cli::parse_arguments(kSynopsis, static_cast<int>(split.rest.size()), split.rest.data());
  if (arguments.exit_status) return *arguments.exit_status;
  if (split.problem) return ivra::cli::usage_error(kSynopsis, *split.problem);
  // Said before the first question, not after the third answer.
  const auto interpreter = ivra::options::find_interpreter();
  const auto& options = split.options;
  if (interpreter.problem) {
    // It names what COMSPEC holds.
    std::fprintf(stderr, "ivra-install: %s\n",
                 ivra::message::escaped_for_message(*interpreter.problem).c_str());
    return refuse_start(options, "interpreter-not-found");
  }
  ivra::options::BackupsOnDisk backups;
  ivra::options::BoardChecksOnDisk checks(
      {options.dry_run, options.require_ppe, interpreter.program});
  KillNote note;
  note.job = options.job;
  note.publish();
  ivra::installer::Request request{options.job, &backups, &checks};
  request.before_command = [&note](const std::string& text_file, const std::string& new_text) {
    note.text_file = text_file;
    note.new_text = new_text;
    note.publish();
  };
  const Run run{options, interpreter.program, request, note};
  posix::PosixStreams streams;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0)
    return finish(run_without_terminal(streams, run, posix::SignalKeys::none), options, checks,
                  streams);
  // Quiet, the terminal is left alone as if there were none; a key typed
  // there (Ctrl+C) still signals as at a shell.
  if (options.quiet) {
    ::close(tty);
    return finish(run_without_terminal(streams, run, posix::SignalKeys::may_be_typed), options,
                  checks, streams);
  }

  const auto environment = posix::TerminalEnvironment::current();
  auto refusal = posix::kind_refusal(environment);
  if (!refusal) refusal = posix::size_refusal(tty, environment);
  if (refusal) {
    // Given its answers the run needs no terminal: one it cannot draw on is
    // left alone, as if there were none.
    if (!run.options.answers.empty()) {
      ::close(tty);
      return finish(run_without_terminal(streams, run, posix::SignalKeys::may_be_typed), options,
                    checks, streams);
    }
    std::fprintf(stderr, "%s\n", refusal->c_str());
    return refuse_start(options, "terminal-refused");
  }
  try {
    const auto outcome =
        run_on_terminal(tty, posix::TerminalKind::from_environment(environment), streams, run);
    return finish(outcome, options, checks, streams);
  } catch (const std::system_error& e) {
    // Taking the terminal failed before anything was drawn.
    std::fprintf(stderr, "ivra-install: cannot use the terminal: %s\n", e.what());
    return refuse_start(options, "terminal-refused");
  }
}
