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

// Entry 418's text from before its first change, or why there is none.
struct EarlierText {
  std::optional<std::string> text;  // code page 437
  std::string problem;              // a clause: "no backup of C:\PCB\GEN\pcbtext holds ..."
};

class BoardBackups {
 public:
  virtual ~BoardBackups() = default;
  // `text_file`: the text file as the command names it (a DOS path, code
  // page 437), read through the interpreter's drive mapping.
  virtual EarlierText earliest_entry(const std::string& text_file) = 0;
};

struct Request {
  Job job = Job::install;
  // An uninstall reads the earlier text here; never null for one.
  BoardBackups* backups = nullptr;
  // Told, once the command is built and before it runs, the text file as the
  // command names it and the text the command sets entry 418 to (code page
  // 437): should the program be killed outright, its supervisor can then
  // read back what became of it.
  std::function<void(const std::string& text_file, const std::string& new_text)> before_command =
      nullptr;
};

}  // namespace ivra::installer
