#include "tools/dos_script.hpp"

#include <string>

#include "tools/command_line.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// Everything a headless run can do without: the window stays on SDL's dummy
// driver (set in the environment), the mixer is off, and no emulated device
// is wired to anything on the host.
constexpr std::string_view kSettings =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "autolock=false\n"
    "waitonerror=false\n"
    "[dosbox]\n"
    "machine=svga_s3\n"
    "memsize=16\n"
    "[render]\n"
    "frameskip=0\n"
    "aspect=false\n"
    "scaler=none\n"
    "[cpu]\n"
    "core=auto\n"
    "cycles=max\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "oplmode=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "disney=false\n"
    "[joystick]\n"
    "joysticktype=none\n"
    "[serial]\n"
    "serial1=disabled\n"
    "serial2=disabled\n"
    "serial3=disabled\n"
    "serial4=disabled\n"
    "[dos]\n"
    "xms=true\n"
    "ems=true\n"
    "umb=true\n"
    "keyboardlayout=none\n"
    "[ipx]\n"
    "ipx=false\n";

// Drive Z: holds the emulator's own shell and commands.
constexpr char kEmulatorDrive = 'Z';

std::string drive_name(char letter) {
  return std::string(1, letter) + ":";
}

std::string mount_line(char letter, std::string_view folder) {
  if (letter == kEmulatorDrive)
    throw ToolError("Drive Z: is the DOS emulator's own; a DOS program cannot have IVRA_DRIVE_Z");
  return "MOUNT " + std::string(1, letter) + " " + std::string(folder) + " -q\n";
}

std::string batch_text(std::string_view text) {
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw ToolError("Syntax error");
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// A redirection's file name, quoted again when it holds a blank.
std::string file_name(const std::string& name) {
  const std::string text = batch_text(name);
  return name.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Moves `pos` past a word as the interpreter reads one: quotes group, and
// an unquoted blank or redirection sign ends it.
void skip_word(std::string_view text, std::size_t& pos) {
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (is_blank(c) || c == '<' || c == '>' || c == '|')) {
      return;
    }
  }
}

}  // namespace

std::string dos_drive_link(char letter) {
  return std::string(kDosDrivesFolder) + "/" + std::string(1, letter);
}

std::string dos_file_link(const DosSetup& setup, std::string_view name) {
  return drive_name(setup.private_drive) + "\\" + std::string(kDosFilesFolder) + "\\" +
         std::string(name);
}

std::string dos_mount_lines(const DosSetup& setup) {
  std::string out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!setup.roots[static_cast<std::size_t>(letter - 'A')].empty())
      out += mount_line(letter, dos_drive_link(letter));
  }
  return out + mount_line(setup.private_drive, ".");
}

std::string dos_configuration(const DosSetup& setup) {
  std::string out(kSettings);
  out += "[autoexec]\n@ECHO OFF\n";
  out += dos_mount_lines(setup);
  out += drive_name(setup.current_drive) + "\n";
  out += "CALL " + drive_name(setup.private_drive) + "\\" + std::string(kDosBatchName) + "\n";
  out += "EXIT\n";
  return out;
}

std::string dos_batch(const DosSetup& setup) {
  const std::string private_root = drive_name(setup.private_drive) + "\\";
  const std::string level = " >" + private_root + std::string(kDosLevelName) + "\r\n";
  std::string out = "@ECHO OFF\r\n";
  // The host found the file; DOS may still not reach it under that name
  // (a long file name has another one in DOS), and a command DOS cannot
  // find would leave the errorlevel at 0.
  out += "IF NOT EXIST " + batch_text(setup.program) + " GOTO MISSING\r\n";
  if (setup.input) out += "<" + file_name(*setup.input) + " ";
  if (setup.output) {
    out += (setup.append ? ">>" : ">") + file_name(*setup.output) + " ";
  } else {
    out += ">" + private_root + std::string(kDosOutputName) + " ";
  }
  // A batch file run without CALL would never come back here.
  if (setup.batch) out += "CALL ";
  out += batch_text(setup.line) + "\r\n";
  // IF ERRORLEVEL n holds for n and above, so the highest is asked first.
  for (int n = 255; n >= 1; --n)
    out += "IF ERRORLEVEL " + std::to_string(n) + " GOTO L" + std::to_string(n) + "\r\n";
  out += "ECHO 0" + level + "GOTO DONE\r\n";
  for (int n = 255; n >= 1; --n)
    out += ":L" + std::to_string(n) + "\r\nECHO " + std::to_string(n) + level + "GOTO DONE\r\n";
  out += ":MISSING\r\nECHO " + std::string(kDosMissingMarker) + level;
  out += ":DONE\r\n";
  return out;
}

std::string without_redirections(std::string_view text) {
  std::string out;
  bool quoted = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>')) {
      out += c;
      ++pos;
      continue;
    }
    while (pos < text.size() && (text[pos] == '<' || text[pos] == '>')) ++pos;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    skip_word(text, pos);
    out += ' ';
  }
  return out;
}

std::string with_program(std::string_view text, std::string_view program) {
  std::size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  const std::size_t start = pos;
  skip_word(text, pos);
  std::string out(text.substr(0, start));
  out += program;
  out += text.substr(pos);
  return out;
}

std::string dos_tail(std::string_view text) {
  const std::string line = without_redirections(text);
  std::size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  skip_word(line, pos);
  std::size_t end = line.size();
  while (end > pos && is_blank(line[end - 1])) --end;
  return line.substr(pos, end - pos);
}

std::string dos_tail_problem(std::string_view tail) {
  if (tail.size() > kDosTailLimit)
    return "The command tail is " + std::to_string(tail.size()) + " bytes; DOS carries " +
           std::to_string(kDosTailLimit) + " at most";
  if (tail.find('\r') != std::string_view::npos)
    return "The command tail holds a carriage return, which ends a tail in DOS";
  if (tail.find('\0') != std::string_view::npos)
    return "The command tail holds a NUL byte, which DOS programs take for its end";
  return {};
}

std::vector<std::string> dos_tail_paths(std::string_view tail) {
  std::vector<std::string> paths;
  for (const std::string& word : split_arguments(tail)) {
    if (word.find('\\') == std::string::npos) continue;
    std::size_t start = std::string::npos;
    for (std::size_t i = 0; i + 2 < word.size(); ++i) {
      const char c = word[i];
      if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && word[i + 1] == ':' &&
          (word[i + 2] == '\\' || word[i + 2] == '/')) {
        start = i;
        break;
      }
    }
    if (start != std::string::npos) {
      paths.push_back(word.substr(start));
    } else if (word.front() != '/') {
      paths.push_back(word);
    }
  }
  return paths;
}

int parse_level(std::string_view text) {
  std::size_t pos = 0;
  int level = 0;
  bool digits = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && level <= 255) {
    level = level * 10 + (text[pos] - '0');
    digits = true;
    ++pos;
  }
  if (!digits || level > 255) return -1;
  while (pos < text.size() && (is_blank(text[pos]) || text[pos] == '\r' || text[pos] == '\n'))
    ++pos;
  return pos == text.size() ? level : -1;
}

}  // namespace ivra::tools
