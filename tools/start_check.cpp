/*
 * Judges whether exec would start a program by reading its first bytes and, for ELF, its header
 * and segment table. check_can_start walks a chain: a "#!" script hands over to the interpreter it
 * names, which is opened and judged in turn, until an ELF file ends the walk in check_elf or a
 * refusal is thrown. Helpers return a problem as text or call refuse, so each failure found here
 * leaves as a CommandError that names the program first asked for, not the link that failed. The
 * files are only read, and a normal return means that no obstacle was found.
 */
#include "tools/start_check.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "tools/command_error.hpp"

namespace ivra::tools {
namespace {

using platform::InterpreterStatus;

// Linux reads this much of a file to find its #! line, and follows at most
// four interpreters that are scripts themselves.
constexpr std::size_t kHeadSize = 256;
// Counts the program itself too: one script plus four script interpreters, which is why the
// refusal message subtracts one.
constexpr int kMostScripts = 5;

#if UINTPTR_MAX == 0xFFFFFFFFu
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#else
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#endif
constexpr unsigned char kByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// The machine this interpreter was built for; 0 where it is not known here,
// which leaves the machine to the system to judge.
constexpr int kMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif

[[noreturn]] void refuse(const std::string& program, const std::string& why) {
  throw CommandError(InterpreterStatus::cannot_start, "Cannot execute " + program + ": " + why);
}

// An open file, read with pread at any offset.
class ProgramFile {
 public:
  explicit ProgramFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  // The object owns the descriptor; a copy would close the same number twice, perhaps after
  // another file had taken it.
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;
  ~ProgramFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool is_open() const { return fd_ >= 0; }
  off_t size() const {
    struct stat info {};
    // The 0 for a failed fstat makes check_elf report the file as truncated or damaged.
    return ::fstat(fd_, &info) == 0 ? info.st_size : 0;
  }
  // Up to `size` bytes at `offset`; fewer at the end of the file.
  std::string read(off_t offset, std::size_t size) const {
    std::string bytes(size, '\0');
    std::size_t got_all = 0;
    while (got_all < size) {
      const ssize_t got = ::pread(fd_, bytes.data() + got_all, size - got_all,
                                  offset + static_cast<off_t>(got_all));
      if (got < 0 && errno == EINTR) continue;
      // An error ends the loop just as the end of the file does, so callers see only a short
      // result and must check its length.
      if (got <= 0) break;
      got_all += static_cast<std::size_t>(got);
    }
    bytes.resize(got_all);
    return bytes;
  }

 private:
  int fd_;
};

// What exec asks of any file it starts, the interpreter of a script and the
// loader of a program included.
std::optional<std::string> runnable_problem(const std::string& path, std::string_view what) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::string(what) + " " + path +
           (errno == ENOENT ? " does not exist"
                            : std::string(" cannot be reached: ") + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return std::string(what) + " " + path + " is not a file";
  if (::access(path.c_str(), X_OK) != 0) {
    return std::string(what) + " " + path + " may not be run (no execute permission)";
  }
  return std::nullopt;
}

template <typename T>
T take(const std::string& bytes, std::size_t offset) {
  // Copied rather than cast, since the string's bytes need not be aligned for T. The caller must
  // make sure that sizeof(T) bytes exist at `offset`; nothing is checked here.
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// `what` is "it" for the program itself, or names the interpreter.
void check_elf(const ProgramFile& file, const std::string& shown, const std::string& what) {
  const std::string header = file.read(0, sizeof(Ehdr));
  if (header.size() < EI_NIDENT) refuse(shown, what + " is a truncated ELF program");
  const auto byte = [&header](std::size_t at) { return static_cast<unsigned char>(header[at]); };
  // Class and byte order sit in the first EI_NIDENT bytes, so they are judged before the full
  // header size is demanded. A 32-bit header has 52 bytes against 64 for a 64-bit one, and a tiny
  // foreign file would otherwise be called truncated.
  const bool ours = byte(EI_CLASS) == kClass && byte(EI_DATA) == kByteOrder;
  if (ours && header.size() < sizeof(Ehdr)) refuse(shown, what + " is a truncated ELF program");
  // The fields are taken raw, in the host's layout, so they mean something only when class and
  // byte order match; otherwise an empty header stands in and the next test refuses before looking
  // at it.
  const auto ehdr = ours ? take<Ehdr>(header, 0) : Ehdr{};
  if (!ours || (kMachine != 0 && ehdr.e_machine != kMachine)) {
    refuse(shown, what + " is an ELF program for another kind of machine");
  }
  // ET_DYN has to pass because position-independent executables carry that type.
  if (ehdr.e_type != ET_EXEC && ehdr.e_type != ET_DYN) refuse(shown, what + " is no ELF program");
  const auto size = static_cast<std::uint64_t>(file.size());
  const std::uint64_t table_end =
      std::uint64_t{ehdr.e_phoff} + std::uint64_t{ehdr.e_phnum} * sizeof(Phdr);
  if (ehdr.e_phentsize != sizeof(Phdr) || ehdr.e_phnum == 0 || table_end > size) {
    refuse(shown, what + " is a truncated or damaged ELF program");
  }
  const std::string table =
      file.read(static_cast<off_t>(ehdr.e_phoff), std::size_t{ehdr.e_phnum} * sizeof(Phdr));
  for (std::size_t i = 0; i < ehdr.e_phnum; ++i) {
    const auto segment = take<Phdr>(table, i * sizeof(Phdr));
    // Other segment types are not looked at. A statically linked program has no PT_INTERP and so
    // passes without a loader check.
    if (segment.p_type != PT_LOAD && segment.p_type != PT_INTERP) continue;
    if (std::uint64_t{segment.p_offset} + segment.p_filesz > size) {
      refuse(shown, what + " is a truncated ELF program");
    }
    if (segment.p_type != PT_INTERP) continue;
    std::string loader =
        file.read(static_cast<off_t>(segment.p_offset), static_cast<std::size_t>(segment.p_filesz));
    // The path is stored with its closing NUL, which would otherwise stay in the string and show
    // up in the message.
    loader = loader.substr(0, loader.find('\0'));
    if (auto problem = runnable_problem(loader, "its program loader")) refuse(shown, *problem);
  }
}

// The interpreter a #! line names: the first word after "#!", blanks
// before it skipped.
std::string interpreter_of(const std::string& head, const std::string& shown) {
  // For "#! /bin/sh -e", start moves from 2 to 3 and end stops at the blank at 10, giving
  // "/bin/sh"; the arguments are ignored.
  std::size_t start = 2;
  while (start < head.size() && (head[start] == ' ' || head[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' &&
         head[end] != '\0')
    ++end;
  // A word that runs to the end of a full head may have been cut off. In a shorter file it simply
  // ends with the file, so a last line without a newline is accepted.
  if (end == head.size() && head.size() == kHeadSize) refuse(shown, "its #! line is too long");
  std::string interpreter = head.substr(start, end - start);
  if (!interpreter.empty() && interpreter.back() == '\r') interpreter.pop_back();
  if (interpreter.empty()) refuse(shown, "its #! line names no interpreter");
  return interpreter;
}

}  // namespace

void check_can_start(const std::string& program) {
  std::string current = program;
  for (int scripts = 0;; ++scripts) {
    const ProgramFile file(current);
    // Unreadable but executable: exec may still manage; the system judges.
    if (!file.is_open()) return;
    const std::string head = file.read(0, kHeadSize);
    if (head.compare(0, 4,
                     "\x7F"
                     "ELF") == 0) {
      check_elf(file, program, current == program ? "it" : "its interpreter " + current);
      return;
    }
    if (head.compare(0, 2, "#!") != 0) {
      if (current == program) return;  // find_program judged the program's own form
      refuse(program, "its interpreter " + current + " is not a program");
    }
    // `scripts` is the number of scripts already followed: 0 to 4 go on, and a sixth script is
    // refused. This count is also what ends the loop when a script names itself or two name each
    // other.
    if (scripts == kMostScripts) {
      refuse(program, "its #! interpreters are scripts more than " +
                          std::to_string(kMostScripts - 1) + " deep, or name one another");
    }
    const std::string interpreter = interpreter_of(head, program);
    if (auto problem = runnable_problem(interpreter, "its interpreter")) refuse(program, *problem);
    current = interpreter;
  }
}

}  // namespace ivra::tools
