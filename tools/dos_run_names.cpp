/*
 * Turns the names in a command into what the emulator can reach, using dos_reach as the judge and
 * differing in how strictly each caller takes its answer. dos_program_path may add a drive to
 * setup.roots, so it has to run before make_dos_links, which links the roots it finds there.
 * make_dos_links then fills setup.input and setup.output, which the parameter file is built from.
 * The two check functions leave the setup alone and throw on a name they refuse.
 */
#include "tools/dos_run_names.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/interpreter_status.hpp"
#include "tools/command_error.hpp"
#include "tools/dos_names.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using platform::InterpreterStatus;

[[noreturn]] void fail(InterpreterStatus status, const std::string& message) {
  throw CommandError(status, message);
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The link `name` in the private folder, pointing at host path `target`.
void make_link(const std::string& target, const std::string& name) {
  // The emulator runs in the private folder: a relative target would be
  // taken from there.
  const std::string absolute = std::filesystem::absolute(target).lexically_normal().string();
  // symlink does not replace an existing name, so a second link of the same name throws. The
  // target need not exist yet, which lets an output file be linked before it is created.
  if (::symlink(absolute.c_str(), name.c_str()) != 0)
    throw ToolError("Cannot make the link " + name +
                    " for the DOS emulator: " + std::strerror(errno));
}

// A drive letter no drive uses, for the program's own folder: from X: down.
// A mapped drive's letter stays its own even when its folder is missing.
char free_drive(const DriveMap& drives, const DosSetup& setup) {
  // Stops at D, so A to C are never handed out, and starts below the default private drive Y and
  // the emulator's Z. With X mapped and W unused, the result is W.
  for (char letter = 'X'; letter >= 'D'; --letter) {
    if (setup.roots[static_cast<std::size_t>(letter - 'A')].empty() &&
        drives.root(letter).empty() && letter != setup.private_drive &&
        letter != setup.current_drive)
      return letter;
  }
  return '\0';
}

}  // namespace

std::string dos_program_path(const DriveMap& drives, std::string_view word,
                             std::string_view dos_name, DosSetup& setup) {
  const DosReach reach = dos_reach(drives, dos_name);
  if (!reach.dos.empty()) return reach.dos;
  // A drive of its own cures only a bad folder on the way. The file name stays part of the DOS
  // path, so it must be plain and unambiguous itself.
  if (reach.ambiguous || !reach.name_plain || reach.folder_host.empty())
    fail(InterpreterStatus::cannot_start,
         "DOS cannot reach " + std::string(word) + ": " + reach.problem);
  const char letter = free_drive(drives, setup);
  if (letter == '\0')
    fail(InterpreterStatus::cannot_start,
         "DOS cannot reach " + std::string(word) + ": " + reach.problem +
             ", and no drive letter is left to mount its folder on");
  // This entry is what gets the folder linked and mounted later. For letter X and name SETUP.EXE
  // the returned path is X:\SETUP.EXE.
  setup.roots[static_cast<std::size_t>(letter - 'A')] = reach.folder_host;
  return std::string(1, letter) + ":\\" + reach.name;
}

std::vector<std::string> check_dos_tail_paths(const DriveMap& drives, std::string_view tail) {
  std::vector<std::string> folders;
  for (const std::string& path : dos_tail_paths(tail)) {
    if (dos_device(path)) continue;
    // A path without a drive is judged on the current drive. The letter is capitalised first
    // because the range test below accepts capitals only.
    const char drive = path.size() >= 2 && path[1] == ':' ? upper(path[0]) : drives.current_drive();
    if (drive < 'A' || drive > 'Z' || drives.root(drive).empty()) continue;  // DOS's to refuse
    const DosReach reach = dos_reach(drives, path);
    if (!reach.problem.empty())
      fail(InterpreterStatus::cannot_start,
           "DOS cannot reach " + path + ", which the command names: " + reach.problem);
    // Two entries per accepted path, the folder and then the path itself; repeats are kept.
    folders.push_back(reach.folder_host);
    folders.push_back(reach.host);
  }
  return folders;
}

void check_dos_redirection_names(const DriveMap& drives, const Redirections& redirections) {
  for (const std::optional<std::string>& name : {redirections.input, redirections.output}) {
    if (!name || dos_device(*name)) continue;
    const DosReach reach = dos_reach(drives, *name);
    if (reach.ambiguous)
      fail(InterpreterStatus::redirection_failed,
           "DOS cannot tell which file " + *name + " is: " + reach.problem);
  }
}

std::vector<std::string> make_dos_links(DosSetup& setup, const std::optional<std::string>& input,
                                        const std::optional<std::string>& output) {
  const std::string folder = setup.private_folder + "/";
  // mkdir fails on a folder that already exists, so the private folder must be fresh for each run.
  for (const std::string_view sub : {kDosDrivesFolder, kDosFilesFolder}) {
    const std::string path = folder + std::string(sub);
    if (::mkdir(path.c_str(), 0700) != 0)
      throw ToolError("Cannot make " + path + " for the DOS emulator: " + std::strerror(errno));
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& root = setup.roots[static_cast<std::size_t>(letter - 'A')];
    if (!root.empty()) make_link(root, folder + dos_drive_link(letter));
  }
  std::vector<std::string> linked;
  const auto redirect = [&](const std::optional<std::string>& file, std::string_view link,
                            std::optional<std::string>& dos) {
    if (!file) return;
    // Only this exact spelling becomes NUL, and it is left out of the returned list.
    if (*file == "/dev/null") {
      dos = "NUL";
      return;
    }
    make_link(*file, folder + std::string(kDosFilesFolder) + "/" + std::string(link));
    dos = dos_file_link(setup, link);
    linked.push_back(*file);
  };
  redirect(input, kDosInputLink, setup.input);
  redirect(output, kDosOutputLink, setup.output);
  return linked;
}

}  // namespace ivra::tools
