#pragma once
// What the operator asked the run to do, beyond the questions: install the
// hook, or put entry 418 back to its text from before the install. The
// installer opens no file of the board itself; the text kept in the board's
// backups is handed in by the program's host side.

#include <functional>
#include <optional>
#include <string>

namespace ivra::installer {

enum class Job { install, uninstall };

// Why an uninstall has no earlier text to set back, each its own kind, so
// that a caller can tell them apart without the words.
enum class NoEarlierText {
  none,
  unreadable_file,      // the text file cannot be read where the command would find it
  no_backup,            // no FILE.ORG: the board's tools never changed the file
  untrusted_backup,     // what stands at FILE.ORG's name is not a backup of this file
  nothing_to_put_back,  // FILE.ORG's entry 418 is what the file holds now
  colour_differs,       // the command keeps the entry's colour, and FILE.ORG's differs
  uncarried_text,       // the text holds what the command line cannot carry
};

// Entry 418's text from before its first change, or why there is none.
struct EarlierText {
  std::optional<std::string> text;  // code page 437
  std::string problem;              // a clause: "no backup of C:\PCB\GEN\pcbtext holds ..."
  NoEarlierText kind = NoEarlierText::none;
  // No text, and none needed: entry 418 holds its earlier text already (no
  // backup keeps another, and it calls no PPE), so an uninstall has
  // nothing to do.
  bool nothing_to_do = false;
};

class BoardBackups {
 public:
  virtual ~BoardBackups() = default;
  // `text_file`: the text file as the command names it (a DOS path, code
  // page 437), read through the interpreter's drive mapping.
  virtual EarlierText earliest_entry(const std::string& text_file) = 0;
};

// The command a run is about to hand to the command interpreter, all its
// answers taken. Code page 437, as the command holds them.
struct PlannedCommand {
  std::string utility;    // the board's text utility as the command names it
  std::string text_file;  // the board's text file
  std::string ppe_file;   // an install's PPE file
  std::string new_text;   // what entry 418 is to hold
  std::string shown;      // the command as echoed, without its redirection
  std::string whole;      // the command as handed to the interpreter
};

// Why the host's checks refuse a command: a reason code for scripts and a
// clause for the outcome line.
struct CheckRefusal {
  std::string reason;
  std::string problem;
};

// What the host side checks of the board before the command runs (the
// installer itself opens no file). A refusal ends the run as a refused
// answer does: the abort box, nothing run.
class BoardChecks {
 public:
  virtual ~BoardChecks() = default;
  virtual std::optional<CheckRefusal> before_command(Job job, const PlannedCommand& planned) = 0;
};

struct Request {
  Job job = Job::install;
  // An uninstall reads the earlier text here; never null for one.
  BoardBackups* backups = nullptr;
  // May be null: nothing is checked.
  BoardChecks* checks = nullptr;
  // Told, once the command is built and before it runs, the text file as the
  // command names it and the text the command sets entry 418 to (code page
  // 437): should the program be killed outright, its supervisor can then
  // read back what became of it.
  std::function<void(const std::string& text_file, const std::string& new_text)> before_command =
      nullptr;
};

}  // namespace ivra::installer
