/*
 * Produces the texts one emulator run is driven by, all from the same DosSetup, and reads back the
 * answer. The configuration's autoexec mounts the drives and starts the launcher with the names of
 * its parameter and report files. For a batch file the parameters name the shell, and the real
 * program and tail travel in the wrapper instead. On the way in, dos_tail cuts the tail out of a
 * command text, and dos_tail_problem and dos_tail_paths examine such a tail.
 */
#include "tools/dos_script.hpp"

#include <cstdint>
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
    "cycles=max 20%\n"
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
    "[dos]\n"
    "xms=true\n"
    "ems=true\n"
    "umb=true\n"
    "keyboardlayout=none\n"
    "[ipx]\n"
    "ipx=false\n"
    // COM1 follows, last.
    "[serial]\n"
    "serial2=disabled\n"
    "serial3=disabled\n"
    "serial4=disabled\n";

// The parameter file's layout, as tools/dos/launcher.asm reads it.
constexpr std::size_t kFlagsAt = 4;
// The three path fields are kPathSize bytes each and follow one another: 8 + 128 = 136, 136 + 128
// = 264, 264 + 128 = 392. Moving one offset means moving those after it, here and in the launcher.
constexpr std::size_t kProgramAt = 8;
constexpr std::size_t kInputAt = 136;
constexpr std::size_t kOutputAt = 264;
// 128 bytes: the count, up to kDosTailLimit (126) bytes of tail and the carriage return, which
// ends the field exactly at kCursorAt.
constexpr std::size_t kTailAt = 392;
constexpr std::size_t kCursorAt = 520;
constexpr std::size_t kShapeAt = 522;
constexpr std::size_t kScreenAt = 524;
// Directly after the 4000 bytes of cells (524 + 4000); the 16 bytes of secret then end at
// kParametersSize.
constexpr std::size_t kSecretAt = 4524;
constexpr std::size_t kParametersSize = 4540;
constexpr std::size_t kPathSize = 128;
constexpr std::uint8_t kInputFlag = 1;
constexpr std::uint8_t kOutputFlag = 2;
constexpr std::uint8_t kAppendFlag = 4;
constexpr std::uint8_t kBatchFlag = 8;
constexpr std::uint8_t kScreenFlag = 16;

// Drive Z: holds the emulator's own shell and commands.
constexpr char kEmulatorDrive = 'Z';

std::string drive_name(char letter) {
  return std::string(1, letter) + ":";
}

// The folder goes in unquoted, so callers pass link names or ".", which hold no blank or percent
// sign.
std::string mount_line(char letter, std::string_view folder) {
  if (letter == kEmulatorDrive)
    throw ToolError("Drive Z: is the DOS emulator's own; a DOS program cannot have IVRA_DRIVE_Z");
  return "MOUNT " + std::string(1, letter) + " " + std::string(folder) + " -q\n";
}

// Makes text fit for one batch line: a line break would start a second command, and a single
// percent sign would be expanded. "50%" becomes "50%%".
std::string batch_text(std::string_view text) {
  // The length is given because the set itself holds a NUL, where a plain literal would end.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw ToolError("Syntax error");
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// A zero-terminated DOS path into its field.
void put_path(std::string& out, std::size_t at, const std::string& path) {
  // A path of 128 bytes is already too long, since the last byte of the field must stay zero. That
  // zero comes from the buffer, which starts out filled with zeros.
  if (path.size() >= kPathSize || path.find('\0') != std::string::npos)
    throw ToolError("DOS cannot be handed the path " + path);
  // Replaces as many bytes as it writes, so the buffer keeps its size and the later offsets stay
  // right.
  out.replace(at, path.size(), path);
}

// A decimal number of 1 to 5 digits, nothing else.
std::optional<int> number(std::string_view text) {
  // Five digits keep the value at 99999 or less, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Moves `pos` past a word as the interpreter reads one: quotes group, and
// an unquoted blank or redirection sign ends it.
void skip_word(std::string_view text, std::size_t& pos) {
  // Quotes may open in the middle of a word, and one that is never closed takes the word to the
  // end of the text.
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
  // kSettings ends inside [serial], so the serial1 line has to be the first thing appended; after
  // [autoexec] it would be taken for a command.
  std::string out(kSettings);
  // Every byte as it is, at the speed the launcher sets.
  out += setup.link_port == 0
             ? "serial1=disabled\n"
             : "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(setup.link_port) +
                   " transparent:1 txdelay:1\n";
  out += "[autoexec]\n@ECHO OFF\n";
  out += dos_mount_lines(setup);
  // Follows the mounts, because a drive can be made current only once it exists. The launcher is
  // named by its full path since the current drive is the program's, not the private one.
  out += drive_name(setup.current_drive) + "\n";
  const std::string private_root = drive_name(setup.private_drive) + "\\";
  out += private_root + std::string(kDosLauncherName) + " " + private_root +
         std::string(kDosParametersName) + " " + private_root + std::string(kDosReportName) + "\n";
  out += "EXIT\n";
  return out;
}

std::string dos_parameters(const DosSetup& setup) {
  std::string out(kParametersSize, '\0');
  out.replace(0, 4, "IVR1");
  // Set in every run: without a redirection the output still goes to a file, kDosOutputName on the
  // private drive.
  std::uint8_t flags = kOutputFlag;
  if (setup.input) flags |= kInputFlag;
  if (setup.append) flags |= kAppendFlag;
  if (setup.batch) flags |= kBatchFlag;
  if (setup.screen) flags |= kScreenFlag;
  out[kFlagsAt] = static_cast<char>(flags);
  const std::string private_root = drive_name(setup.private_drive) + "\\";
  put_path(out, kProgramAt, setup.batch ? std::string(kDosShell) : setup.program);
  if (setup.input) put_path(out, kInputAt, *setup.input);
  put_path(out, kOutputAt,
           setup.output ? *setup.output : private_root + std::string(kDosOutputName));
  // With private drive Y a batch run gets the tail " /INIT Y:\WRAP.BAT"; dos_wrapper carries
  // setup.tail.
  const std::string tail =
      setup.batch ? " /INIT " + private_root + std::string(kDosWrapperName) : setup.tail;
  if (tail.size() > kDosTailLimit)
    throw ToolError("The command tail is " + std::to_string(tail.size()) +
                    " bytes long; DOS carries at most " + std::to_string(kDosTailLimit));
  if (tail.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    throw ToolError("Syntax error");
  // The count leaves out the carriage return. For " /A" it is 3, the bytes stand at 393 to 395 and
  // the carriage return at 396.
  out[kTailAt] = static_cast<char>(tail.size());
  out.replace(kTailAt + 1, tail.size(), tail);
  out[kTailAt + 1 + tail.size()] = '\r';
  for (std::size_t i = 0; i < setup.secret.size(); ++i)
    out[kSecretAt + i] = static_cast<char>(setup.secret[i]);
  if (setup.screen) {
    const DosScreen& screen = *setup.screen;
    // Column before row, and below it the end line before the start line: the low byte of each
    // pair comes first.
    out[kCursorAt] = static_cast<char>(screen.cursor_column);
    out[kCursorAt + 1] = static_cast<char>(screen.cursor_row);
    out[kShapeAt] = static_cast<char>(screen.cursor_end);
    out[kShapeAt + 1] = static_cast<char>(screen.cursor_start);
    for (std::size_t i = 0; i < screen.cells.size(); ++i)
      out[kScreenAt + i] = static_cast<char>(screen.cells[i]);
  }
  return out;
}

std::string dos_wrapper(const DosSetup& setup) {
  const std::string private_root = drive_name(setup.private_drive) + "\\";
  // Program and tail are joined with nothing between them, because a tail from dos_tail keeps its
  // leading blank: C:\A.BAT and " 50%" give "@CALL C:\A.BAT 50%%".
  return "@ECHO OFF\r\n@" + private_root + std::string(kDosSwitchName) + "\r\n@CALL " +
         batch_text(setup.program) + batch_text(setup.tail) + "\r\n@EXIT\r\n";
}

std::string_view dos_switch_program() {
  // MOV AX,4C00h; INT 21h
  return {"\xB8\x00\x4C\xCD\x21", 5};
}

// Works in one pass, with quotes deciding whether a sign counts: "<" inside quotes is copied like
// any other byte. A run of signs such as ">>" is taken as one redirection.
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
    // A quoted file name goes as a whole, blanks included.
    skip_word(text, pos);
    // Keeps the words on both sides apart when the text had no blanks around the redirection.
    out += ' ';
  }
  return out;
}

std::string dos_tail(std::string_view text) {
  // Taken out first, so that a redirection before the program word is not mistaken for it: ">LOG
  // PROG /A" and "PROG /A >LOG" both give " /A".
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
    // Looks for a letter, a colon and a slash of either kind, and the first match wins: "/O:C:\A"
    // yields "C:\A". Adding 2 to i, rather than taking 2 from the size, keeps short words from
    // wrapping round.
    for (std::size_t i = 0; i + 2 < word.size(); ++i) {
      const char c = word[i];
      if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && word[i + 1] == ':' &&
          (word[i + 2] == '\\' || word[i + 2] == '/')) {
        start = i;
        break;
      }
    }
    if (start != std::string::npos) {
      // The word holds a backslash, so it is not empty and front() may be called. A word such as
      // "/F\X" counts as a switch and is dropped.
      paths.push_back(word.substr(start));
    } else if (word.front() != '/') {
      paths.push_back(word);
    }
  }
  return paths;
}

// Accepts "EXIT 3 0", "EXEC 2", "OPEN 2 IN", "OPEN 2 OUT" and "PARM", each closed by CR LF. A
// report cut short before its line end is therefore no report.
std::optional<DosReport> parse_report(std::string_view text) {
  if (!text.ends_with("\r\n")) return std::nullopt;
  text.remove_suffix(2);
  const std::size_t blank = text.find(' ');
  const std::string_view kind = text.substr(0, blank);
  std::string_view rest = blank == std::string_view::npos ? "" : text.substr(blank + 1);
  DosReport report;
  // Tested before the number is read, because this kind carries none.
  if (kind == "PARM" && rest.empty()) {
    report.kind = DosReport::Kind::bad_parameters;
    return report;
  }
  const std::size_t end = rest.find(' ');
  const std::optional<int> code = number(rest.substr(0, end));
  rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  if (!code) return std::nullopt;
  report.code = *code;
  // The second number must be there but is not kept. The kind stays at its default, ended.
  if (kind == "EXIT" && *code <= 255 && number(rest)) return report;
  if (kind == "EXEC" && rest.empty()) {
    report.kind = DosReport::Kind::not_started;
    return report;
  }
  if (kind == "OPEN" && (rest == "IN" || rest == "OUT")) {
    report.kind = DosReport::Kind::not_opened;
    report.input = rest == "IN";
    return report;
  }
  return std::nullopt;
}

}  // namespace ivra::tools
