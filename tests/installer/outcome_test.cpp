// The outcome line and the exit status of every way a run ends.
#include "installer/outcome.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ivra::installer {
namespace {

// This is the command every outcome from make() carries. It is 60 bytes long, and wherever an
// expected line shows it, it stands last after ": ", which the fitting checks below rely on to cut
// it off again.
const std::string kCommand = R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")";

// Gives an outcome of one kind with the names its messages may print. The other fields keep their
// defaults, so a test sets just what its case is about, and a name that leaks into the wrong
// kind's line fails the exact comparison.
Outcome make(OutcomeKind kind) {
  Outcome o;
  o.kind = kind;
  o.command = kCommand;
  o.interpreter = "/COMMAND.COM";
  o.utility = R"(C:\PCB\mkpcbtxt)";
  o.ppe_file = R"(C:\PPE\ivra.ppe)";
  return o;
}

TEST(Outcome, EveryWayOutHasItsWordsAndItsStatus) {
  // One way out: the outcome as the run would leave it, the process status it must give, and its
  // whole line, word for word.
  struct Case {
    Outcome outcome;
    int status;
    std::string line;
  };
  std::vector<Case> cases;
  // Starts from make(), lets `fill` change what the case needs, and puts the program's name before
  // the expected words, so the cases below leave it out. `fill` is a deduced parameter because
  // each lambda has a type of its own.
  auto add = [&](OutcomeKind kind, auto&& fill, int status, std::string line) {
    Outcome o = make(kind);
    fill(o);
    cases.push_back({o, status, "ivra-install: " + std::move(line)});
  };
  auto none = [](Outcome&) {};
  // With the PPE check left at its default the line makes no remark on the file, just as when the
  // file was found in the next case. Only the two other results add words.
  add(OutcomeKind::installed, none, 0, "installed: the command ended with status 0: " + kCommand);
  add(
      OutcomeKind::installed, [](Outcome& o) { o.ppe = PpeCheck::found; }, 0,
      "installed: the command ended with status 0: " + kCommand);
  add(
      OutcomeKind::installed, [](Outcome& o) { o.ppe = PpeCheck::not_found; }, 0,
      R"(installed, but the PPE file C:\PPE\ivra.ppe was not found: the command ended with )"
      "status 0: " +
          kCommand);
  // A check that could not be made is told apart from a file that is not there, with its cause in
  // parentheses. Neither changes the exit status: the install itself went through, so it stays 0.
  add(
      OutcomeKind::installed,
      [](Outcome& o) {
        o.ppe = PpeCheck::unknown;
        o.ppe_check_error = "Invalid drive";
      },
      0,
      R"(installed, but the PPE file C:\PPE\ivra.ppe could not be looked for (Invalid drive): )"
      "the command ended with status 0: " +
          kCommand);
  // The utility's own status appears in the words only. The installer's exit status is 1 for it,
  // as it is for 127 or 124 below, so a script can't read the utility's number from it.
  add(
      OutcomeKind::utility_failed, [](Outcome& o) { o.status = 1; }, 1,
      "not installed: the board's text utility ended with status 1: " + kCommand);
  // The command interpreter's own failures, by the statuses it has for
  // them, when it told them as its own.
  const std::pair<int, std::string> own[] = {
      {127, R"(the command interpreter found no C:\PCB\mkpcbtxt)"},
      {126, R"(the command interpreter could not start C:\PCB\mkpcbtxt)"},
      {125, "the command interpreter could not take the command apart"},
      {124, R"(the command interpreter ended C:\PCB\mkpcbtxt when it ran past its time )"
            "(IVRA_DOS_TIMEOUT sets it)"},
      {123,
       "the command interpreter met a drive with no folder mapped to it (IVRA_DRIVE_<letter> and "
       "IVRA_CURRENT_DRIVE map them)"},
      {122, "the command interpreter could not open the command's redirection"},
      {121, "the board's text utility ended with status 121"},
  };
  // Each number runs twice, with interpreter_failed set and then unset, since the number alone
  // can't say whose status it is. With the flag, 127 reads "found no C:\PCB\mkpcbtxt"; without it,
  // "ended with status 127". For 121 both give the same words.
  for (const auto& [status, words] : own) {
    add(
        OutcomeKind::utility_failed,
        [status = status](Outcome& o) {
          o.status = status;
          o.interpreter_failed = true;
        },
        1, "not installed: " + words + ": " + kCommand);
    // Untold, the status is the utility's own, whatever its number.
    add(
        OutcomeKind::utility_failed, [status = status](Outcome& o) { o.status = status; }, 1,
        "not installed: the board's text utility ended with status " + std::to_string(status) +
            ": " + kCommand);
  }
  add(
      OutcomeKind::command_killed, [](Outcome& o) { o.signal = SIGKILL; }, 1,
      "not installed: the command interpreter /COMMAND.COM was ended by signal 9 (Killed) while it "
      "ran the command: " +
          kCommand);
  // A nonzero leftovers adds the clause about what was killed along with the interpreter. The
  // count itself is not printed, and the clause stands before "while it ran the command" so that
  // the command remains last.
  add(
      OutcomeKind::command_killed,
      [](Outcome& o) {
        o.signal = SIGKILL;
        o.leftovers = 2;
      },
      1,
      "not installed: the command interpreter /COMMAND.COM was ended by signal 9 (Killed), and "
      "what it had started was killed, while it ran the command: " +
          kCommand);
  // This line ends in the answer, not the command, as a refused answer means there was no command
  // to run. The refused character is quoted on its own, and the answer follows in full.
  add(
      OutcomeKind::answer_refused,
      [](Outcome& o) {
        o.question = 2;
        o.answer = R"(C:\PCB\GEN\ >C:\PCB\GEN\)";
        o.refused = '>';
      },
      1,
      R"(not installed: the second answer holds '>', which no DOS folder name holds: )"
      R"(C:\PCB\GEN\ >C:\PCB\GEN\)");
  // An empty interpreter name would leave a hole in the sentence, so the line names the empty
  // COMSPEC instead. That is the cause, and the text for ENOENT is left out.
  add(
      OutcomeKind::interpreter_refused,
      [](Outcome& o) {
        o.interpreter = "";
        o.error = ENOENT;
      },
      1,
      "not installed: the command interpreter could not be started: COMSPEC is empty (set "
      "COMSPEC)");
  // The same empty name in a sentence that continues after it: the remark goes into parentheses,
  // and the advice to set COMSPEC, which belongs to a failed start, is absent.
  add(
      OutcomeKind::command_killed,
      [](Outcome& o) {
        o.interpreter = "";
        o.signal = SIGKILL;
      },
      1,
      "not installed: the command interpreter (COMSPEC is empty) was ended by signal 9 (Killed) "
      "while it ran the command: " +
          kCommand);
  // The size printed is command_size, not the length of the command held in the outcome, which is
  // 60 here. 136 is over the limit of 124, and both numbers are shown so the user knows how much
  // to shorten: 12 bytes.
  add(
      OutcomeKind::command_too_long, [](Outcome& o) { o.command_size = 136; }, 1,
      "not installed: the command line would be 136 bytes, the limit is 124");
  // For an interpreter that was refused, the system's error text comes first and then the advice
  // to set COMSPEC, because another interpreter could cure it. The no_resources case below has no
  // such advice: a different COMSPEC would not bring more memory.
  add(
      OutcomeKind::interpreter_refused, [](Outcome& o) { o.error = ENOENT; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: No such file or "
      "directory (set COMSPEC)");
  add(
      OutcomeKind::interpreter_refused, [](Outcome& o) { o.error = ENOEXEC; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: Exec format "
      "error (set COMSPEC)");
  add(
      OutcomeKind::no_resources, [](Outcome& o) { o.error = ENOMEM; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: Cannot allocate "
      "memory");
  // Questions are counted from 1 and spelled as ordinals. The default, which `none` keeps in the
  // cases below, means the run had not reached the first question, and the line then says so
  // instead of naming one.
  add(
      OutcomeKind::break_key, [](Outcome& o) { o.question = 2; }, 1,
      "not installed: stopped by Ctrl+C at the second question");
  add(
      OutcomeKind::answers_ended, [](Outcome& o) { o.question = 3; }, 1,
      "not installed: the answers on standard input ended before the third question was "
      "answered");
  add(OutcomeKind::answers_ended, none, 1,
      "not installed: standard input ended before the key that starts the questions");
  add(OutcomeKind::terminal_gone, none, 1,
      "not installed: the terminal went away before the questions");
  add(
      OutcomeKind::terminal_gone, [](Outcome& o) { o.question = 1; }, 1,
      "not installed: the terminal went away at the first question");
  // A run ended by a signal exits with 128 plus the signal's number, as shells report it: 143 for
  // SIGTERM and 129 for SIGHUP. This kind also says the command ended with it, which the plain
  // `killed` kind does not.
  add(
      OutcomeKind::ending_signal, [](Outcome& o) { o.signal = SIGTERM; }, 128 + SIGTERM,
      "not installed: ended by signal 15 (Terminated), and the command with it");
  add(
      OutcomeKind::ending_signal, [](Outcome& o) { o.signal = SIGHUP; }, 128 + SIGHUP,
      "not installed: ended by signal 1 (Hangup), and the command with it");
  add(
      OutcomeKind::killed, [](Outcome& o) { o.signal = SIGTERM; }, 128 + SIGTERM,
      "not installed: ended by signal 15 (Terminated)");
  // The first word tells the state of the board and the status tells how the process ended, so
  // this line begins with "installed" although the status is 129.
  add(
      OutcomeKind::killed_after_install, [](Outcome& o) { o.signal = SIGHUP; }, 128 + SIGHUP,
      "installed: then ended by signal 1 (Hangup)");
  // Read back after a death nothing could hear: the record's control bytes
  // shown by their names, as in every message.
  add(
      OutcomeKind::killed,
      [](Outcome& o) {
        o.signal = SIGKILL;
        o.text_file = "C:\\PCB\\GEN\\pcbtext";
        // The length of 10 is given because the text ends in a NUL, which a plain C string would
        // drop: three letters, ESC, the four characters ]2;x, BEL and NUL. Shown raw, the ESC
        // sequence would act on the terminal instead of being read.
        o.entry_now = std::string("abc\x1b]2;x\a\0", 10);
      },
      128 + SIGKILL,
      "not installed: ended by signal 9 (Killed); entry 418 of C:\\PCB\\GEN\\pcbtext holds "
      "\"abc<ESC>]2;x<BEL><NUL>\"");
  add(
      OutcomeKind::failed, [](Outcome& o) { o.failure = 14; }, 1,
      "not installed: the installer failed: Out of string space (failure 14)");
  add(
      OutcomeKind::failure_report, [](Outcome& o) { o.failure = 256; }, 1,
      "not installed: the installer failed: Out of stack space (failure 256)");

  // Every case is checked twice: the full line and status exactly, then the line fitted to a
  // terminal's row by the rule that applies to its length. A new case therefore needs no expected
  // text for its fitted form.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_line(c.outcome), c.line);
    EXPECT_EQ(exit_status(c.outcome), c.status) << c.line;
    // On a terminal every line fits its row, what happened first.
    const std::string fitted = fitted_line(c.outcome, kTerminalLineColumns);
    EXPECT_LE(fitted.size(), kTerminalLineColumns) << c.line;
    // Splits the command from the words before it. For the plain installed line the tail is 62
    // bytes, ": " and the 60 of the command, which leaves 56 bytes of words. Lines that do not end
    // in the command leave without_command empty.
    const std::string tail = ": " + kCommand;
    const bool command_last = c.line.ends_with(tail);
    const std::string without_command =
        command_last ? c.line.substr(0, c.line.size() - tail.size()) : std::string();
    // A line that already fits must come back unchanged, so the short wordings are never used
    // without need.
    if (c.line.size() <= kTerminalLineColumns) {
      EXPECT_EQ(fitted, c.line);
    } else if (command_last && without_command.size() <= kTerminalLineColumns) {
      // The command gives way first: cut, or left out.
      EXPECT_TRUE(fitted == c.line.substr(0, kTerminalLineColumns - 3) + "..." ||
                  fitted == without_command)
          << fitted;
      // The cut form alone could end inside the wording when that reaches into the last three
      // columns. This check rules that out: in such a case only the line without its command
      // passes.
      EXPECT_TRUE(fitted.starts_with(without_command)) << fitted;
    } else {
      // Then the wording: its short form, never cut at its end.
      EXPECT_FALSE(fitted.ends_with("...")) << fitted;
    }
  }
}

// For scripts: what became of the board, why, and the line's first words,
// for every kind of end, of an install, an uninstall and a dry run.
TEST(Outcome, EachEndHasItsChangeItsReasonAndItsFirstWords) {
  // What a script reads of an ending. `reason` is empty where nothing went wrong, and `change` is
  // about the board, not the process.
  struct Case {
    OutcomeKind kind;
    std::string change;
    std::string reason;
    std::string words;  // of an install
    int status;
  };
  // killed_after_install is the row to watch: the board is "changed" although there is a reason
  // and the status is not 0. For `refused` no reason is set here, so the code is the one it falls
  // back to, "no-earlier-text"; a reason that was set takes its place, as tested further down.
  const Case cases[] = {
      {OutcomeKind::installed, "changed", "", "installed", 0},
      {OutcomeKind::nothing_to_do, "unchanged", "", "already installed", 0},
      {OutcomeKind::utility_failed, "failed", "utility-failed", "not installed", 1},
      {OutcomeKind::command_killed, "failed", "interpreter-killed", "not installed", 1},
      {OutcomeKind::command_too_long, "failed", "command-too-long", "not installed", 1},
      {OutcomeKind::answer_refused, "failed", "answer-refused", "not installed", 1},
      {OutcomeKind::interpreter_refused, "failed", "interpreter-not-started", "not installed", 1},
      {OutcomeKind::no_resources, "failed", "no-resources", "not installed", 1},
      {OutcomeKind::break_key, "failed", "stopped", "not installed", 1},
      {OutcomeKind::answers_ended, "failed", "input-ended", "not installed", 1},
      {OutcomeKind::terminal_gone, "failed", "terminal-gone", "not installed", 1},
      {OutcomeKind::ending_signal, "failed", "signal", "not installed", 128 + SIGTERM},
      {OutcomeKind::killed, "failed", "signal", "not installed", 128 + SIGTERM},
      {OutcomeKind::killed_after_install, "changed", "signal", "installed", 128 + SIGTERM},
      {OutcomeKind::failed, "failed", "installer-failed", "not installed", 1},
      {OutcomeKind::failure_report, "failed", "installer-failed", "not installed", 1},
      {OutcomeKind::dry_run, "changed", "", "installed", 0},
      {OutcomeKind::refused, "failed", "no-earlier-text", "not installed", 1},
      {OutcomeKind::entry_not_set, "failed", "entry-not-set", "not installed", 1},
  };
  for (const Case& c : cases) {
    Outcome o = make(c.kind);
    // All kinds get the same signal and status, so those that use them have a value to report. The
    // kinds that don't must ignore them: `installed` still exits with 0 here.
    o.signal = SIGTERM;
    o.status = 1;
    SCOPED_TRACE(outcome_line(o));
    EXPECT_EQ(board_change_name(board_change(o)), c.change);
    EXPECT_EQ(reason_code(o), c.reason);
    EXPECT_EQ(exit_status(o), c.status);
    if (c.kind == OutcomeKind::dry_run) continue;  // a dry run's words are its own
    EXPECT_EQ(first_words(o), c.words);
    EXPECT_TRUE(outcome_line(o).starts_with("ivra-install: " + c.words)) << outcome_line(o);
    o.job = Job::uninstall;
    std::string words = c.words;
    // Replaces the seven letters of "install" and keeps the rest, so "not installed" becomes "not
    // uninstalled". Each row's words must contain "install": otherwise find() gives npos and
    // replace() throws.
    words.replace(words.find("install"), 7, "uninstall");
    EXPECT_EQ(first_words(o), words);
  }
  // Already so, and a dry run's three: would, already, would not.
  Outcome o = make(OutcomeKind::installed);
  // The command ran and succeeded, but the board was already as wanted, so the kind stays
  // `installed` while the words and the change are those of nothing_to_do. The same object is
  // altered step by step from here on, and each check depends on the fields set before it.
  o.already = true;
  EXPECT_EQ(first_words(o), "already installed");
  EXPECT_EQ(exit_status(o), 0);
  EXPECT_EQ(board_change_name(board_change(o)), "unchanged");
  o.dry_run = true;
  o.kind = OutcomeKind::dry_run;
  EXPECT_EQ(outcome_line(o), "ivra-install: dry run, already installed: the command would be run");
  // `already` has to be cleared first, as it would win over "would uninstall" in the words of a
  // dry run.
  o.already = false;
  o.job = Job::uninstall;
  EXPECT_EQ(outcome_line(o), "ivra-install: dry run, would uninstall: the command would be run");
  // dry_run is still set from above, so a refusal is worded "would not install". It nevertheless
  // exits with 1, which lets a script learn from a dry run that the real one would be refused.
  o.kind = OutcomeKind::refused;
  o.job = Job::install;
  o.reason = "ppe-missing";
  o.refusal = R"(the PPE file C:\PPE\ivra.ppe is not there (--require-ppe))";
  EXPECT_EQ(outcome_line(o), "ivra-install: dry run, would not install: " + o.refusal);
  EXPECT_EQ(reason_code(o), "ppe-missing");
  EXPECT_EQ(exit_status(o), 1);
  // The interpreter's own statuses have codes of their own.
  const std::pair<int, std::string> own[] = {
      {127, "utility-not-found"}, {126, "utility-cannot-start"}, {125, "command-syntax"},
      {124, "timeout"},           {123, "drive-unmapped"},       {122, "redirection-failed"},
      {121, "utility-failed"},    {1, "utility-failed"}};
  // status_reason() goes by the number alone and leaves it to the caller to know whose status it
  // is. reason_code() below makes that distinction: 127 is "utility-failed" until
  // interpreter_failed is set.
  for (const auto& [status, code] : own) EXPECT_EQ(status_reason(status), code) << status;
  // In an outcome, only when the interpreter told the status as its own.
  Outcome failed = make(OutcomeKind::utility_failed);
  failed.status = 127;
  EXPECT_EQ(reason_code(failed), "utility-failed");
  failed.interpreter_failed = true;
  EXPECT_EQ(reason_code(failed), "utility-not-found");
}

// On a terminal's row the cause stays whole for every reason at its
// longest: the command gives way first, then the wording (a short form),
// then the names in it lose their middle; the end of the line is never cut.
TEST(Outcome, EachReasonAtItsLongestKeepsItsCauseOnARow) {
  // The folder alone takes 76 bytes, 10 and 60 and 6, so with its file name a path has 84 before
  // any words of the message. The tests look for the file name at its end, the part that tells the
  // user which file is meant.
  const std::string long_dir = "C:\\BOARDS\\" + std::string(60, 'N') + "\\UTIL\\";
  // The character to be refused stands near the very end, at byte 244 of 245. Finding "|\" in the
  // fitted line thus proves that the answer lost its middle and not its end.
  const std::string answer = "C:\\" + std::string(240, 'A') + "|\\";
  // Only the parts that carry the cause are listed, not the whole line, so the short wordings can
  // be changed without touching this test as long as these parts survive.
  struct Case {
    std::string name;
    Outcome outcome;
    std::vector<std::string> cause;  // each in the fitted line
  };
  std::vector<Case> cases;
  // Fills the fields with long values first and calls `fill` last, so a case can override any of
  // them. `fill` runs before add() returns, which is why the cases below may capture `answer` by
  // reference.
  auto add = [&](std::string name, OutcomeKind kind, auto&& fill, std::vector<std::string> cause) {
    Outcome o = make(kind);
    o.command = std::string(120, 'C');
    o.utility = long_dir + "mkpcbtxt";
    o.ppe_file = long_dir + "ivra.ppe";
    o.interpreter = "/opt/" + std::string(80, 'i') + "/ivra-command";
    o.signal = SIGPROF;           // the longest name among them
    o.interpreter_failed = true;  // for the statuses of its own failures
    fill(o);
    cases.push_back({std::move(name), o, std::move(cause)});
  };
  auto none = [](Outcome&) {};
  // The fullest of the "found no" lines: a drive without a mapping adds where the utility was
  // looked for and the variable that would map the drive, and all of it must fit beside the
  // shortened path.
  add("not found, no mapping", OutcomeKind::utility_failed,
      [](Outcome& o) {
        o.status = 127;
        o.unmapped_drive = 'C';
      },
      {"found no", "\\mkpcbtxt", "on /", "IVRA_DRIVE_C"});
  add("timed out", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 124; },
      {"\\mkpcbtxt", "IVRA_DOS_TIMEOUT"});
  add("cannot start", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 126; },
      {"could not start", "\\mkpcbtxt"});
  add("syntax", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 125; },
      {"could not take the command apart"});
  add("drive", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 123; },
      {"IVRA_DRIVE_", "IVRA_CURRENT_DRIVE"});
  // When the exact trouble with the drive is known, it must appear whole. The case above, without
  // it, has to name both variables, since either may be the cause.
  add("drive, told", OutcomeKind::utility_failed,
      [](Outcome& o) {
        o.status = 123;
        o.drive_problem = "IVRA_CURRENT_DRIVE names no drive";
      },
      {"IVRA_CURRENT_DRIVE names no drive"});
  add("redirection", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 122; },
      {"redirection"});
  // The flag for the interpreter's own failures is set here too, yet 121 is still reported as a
  // plain status number.
  add("utility's status", OutcomeKind::utility_failed, [](Outcome& o) { o.status = 121; },
      {"status 121"});
  add("killed command", OutcomeKind::command_killed, [](Outcome& o) { o.leftovers = 2; },
      {"signal 27", "killed"});
  add("too long", OutcomeKind::command_too_long, [](Outcome& o) { o.command_size = 32767; },
      {"32767 bytes", "124"});
  add("answer", OutcomeKind::answer_refused,
      [&](Outcome& o) {
        o.question = 3;
        o.refused = '|';
        o.answer = answer;
      },
      {"third answer", "'|'", "|\\"});
  // Here the refused character opens the answer while the end is still "|\". The quote must be
  // named in the words, and the end of the answer must be kept all the same.
  add("answer's quote", OutcomeKind::answer_refused,
      [&](Outcome& o) {
        o.question = 2;
        o.refused = '"';
        o.answer = "\"" + answer;
      },
      {"second answer", "'\"'", "|\\"});
  // The error text is taken from strerror() when the test runs, so the check follows the wording
  // of the C library in use. The same holds for EAGAIN in the next case.
  add("interpreter refused", OutcomeKind::interpreter_refused,
      [](Outcome& o) { o.error = ENAMETOOLONG; },
      {"COMSPEC", "/ivra-command", std::strerror(ENAMETOOLONG)});
  add("no resources", OutcomeKind::no_resources, [](Outcome& o) { o.error = EAGAIN; },
      {"-command", std::strerror(EAGAIN)});
  add("answers ended", OutcomeKind::answers_ended, [](Outcome& o) { o.question = 2; },
      {"standard input", "second"});
  add("ending signal", OutcomeKind::ending_signal, none, {"signal 27", "the command"});
  add("killed", OutcomeKind::killed, none, {"signal 27"});
  add("killed after install", OutcomeKind::killed_after_install, none, {"installed", "signal 27"});
  // Both ends of the 79-byte entry must show, each with its quotation mark, so the text is
  // shortened in its middle. The expected "entry 418 holds" has no file name: on a row it gives
  // way to the entry's text.
  add("killed outright, read back", OutcomeKind::killed,
      [](Outcome& o) {
        o.text_file = "C:\\" + std::string(60, 'T') + "\\PCBTEXT";
        o.entry_now = std::string(79, 'e');
      },
      {"signal 27", "entry 418 holds \"eee", "eee\""});
  // The full account of why the entry could not be read may shrink to "entry 418 unread". That the
  // install was done and which signal ended the run may not be lost.
  add("killed outright, unread", OutcomeKind::killed_after_install,
      [](Outcome& o) {
        o.text_file = "C:\\PCB\\GEN\\PCBTEXT";
        o.entry_problem = "C:\\PCB\\GEN\\PCBTEXT is still locked after 30 seconds";
      },
      {"installed", "signal 27", "entry 418 unread"});
  add("failure", OutcomeKind::failed, [](Outcome& o) { o.failure = 16; },
      {"16", "String formula too complex"});
  add("PPE not found", OutcomeKind::installed, [](Outcome& o) { o.ppe = PpeCheck::not_found; },
      {"installed", "\\ivra.ppe", "not found"});
  // "letter" is the last word of the check's error, so finding it along with the variable's name
  // shows that the message was not simply cut off at the row's end.
  add("PPE not looked for", OutcomeKind::installed,
      [](Outcome& o) {
        o.ppe = PpeCheck::unknown;
        o.ppe_check_error = "IVRA_CURRENT_DRIVE is set but empty; set it to a drive letter";
      },
      {"installed", "PPE", "IVRA_CURRENT_DRIVE", "letter"});
  // The command ended with status 0 but the entry does not hold the wanted text, so the line must
  // give both facts: the status alone would read like success.
  add("set nothing", OutcomeKind::entry_not_set,
      [](Outcome& o) { o.entry_now = std::string(70, 'e') + " the end"; },
      {"status 0", "entry 418 holds \""});
  // The refusal text is longer than a row by itself because of the file's name. Its short form,
  // "nothing to put back", must stand in for it.
  add("nothing to put back", OutcomeKind::nothing_to_do,
      [](Outcome& o) {
        o.job = Job::uninstall;
        o.refusal = "entry 418 of C:\\" + std::string(70, 'T') +
                    "\\PCBTEXT holds \"Hi\", and no "
                    "backup of it is kept";
      },
      {"already uninstalled", "nothing to put back"});
  // After an uninstall the line tells what the entry holds again. The end of that text is required
  // together with the closing quote and "again", so the cut falls inside the text.
  add("uninstalled", OutcomeKind::installed,
      [](Outcome& o) {
        o.job = Job::uninstall;
        o.text_file = "C:\\" + std::string(70, 'T') + "\\PCBTEXT";
        o.new_text = std::string(70, 'x') + " the end";
      },
      {"uninstalled", "418", "the end\" again"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = fitted_line(c.outcome, kTerminalLineColumns);
    EXPECT_LE(fitted.size(), kTerminalLineColumns) << fitted;
    // An ending of "..." would mean the line was cut at its end. These commands are 120 bytes
    // long, and they must be left out altogether where a cause needs the room.
    EXPECT_FALSE(fitted.ends_with("...")) << fitted;
    for (const std::string& part : c.cause)
      EXPECT_NE(fitted.find(part), std::string::npos) << "\"" << part << "\" lost: " << fitted;
  }
}

// The longest command there is (124 bytes with its redirection) still
// leaves the terminal's line on one row, with what happened in it.
TEST(Outcome, TheLineForTheLongestCommandFitsARow) {
  // The utility's path is the short one from make(), so the words take 77 bytes and already fit.
  // The command, with ": " before it, would add 122 more.
  Outcome o = make(OutcomeKind::utility_failed);
  o.command = std::string(120, 'A');
  o.status = 127;
  o.interpreter_failed = true;
  const std::string fitted = fitted_line(o, kTerminalLineColumns);
  // Too little of the command would show: what happened, whole.
  EXPECT_EQ(fitted,
            R"(ivra-install: not installed: the command interpreter found no C:\PCB\mkpcbtxt)");
  // Room for some of it: as much as fits, and "...".
  o.kind = OutcomeKind::installed;
  const std::string head = "ivra-install: installed: the command ended with status 0: ";
  // The head takes 58 columns and the dots 3, so the command gets the row's width less 61. The
  // fitted line then fills the row exactly, and an error of one column either way fails the
  // comparison.
  EXPECT_EQ(fitted_line(o, kTerminalLineColumns),
            head + std::string(kTerminalLineColumns - head.size() - 3, 'A') + "...");
}

}  // namespace
}  // namespace ivra::installer
