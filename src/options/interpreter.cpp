/*
 * Settles on one program to run the command, or on a sentence saying why there is none. The
 * overload without arguments gathers COMSPEC, PATH and the executable's folder, and the other
 * decides from those values, testing candidates on disk with run_error(). FoundInterpreter then
 * puts the chosen path into the environment it reports, while launches go to the inner launcher as
 * they are.
 */
#include "options/interpreter.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ivra::options {

namespace {

// The search path of the C library when PATH is unset (confstr _CS_PATH).
constexpr std::string_view kDefaultPath = "/bin:/usr/bin";

// 0 when `file` is a regular file this process may run, else why not.
int run_error(const std::string& file) {
  // stat follows symbolic links, so a link to a program passes as the regular file it leads to.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return errno;
  // A folder usually has execute permission too and would pass access(), so anything but a regular
  // file is refused first.
  if (!S_ISREG(info.st_mode)) return EACCES;
  if (::access(file.c_str(), X_OK) != 0) return errno;
  return 0;
}

// As execvp searches: each entry in turn, an empty one being the current
// folder.
std::optional<std::string> on_path(std::string_view name, std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    // For "/a::/b" the folders tried are "/a", "." and "/b". An empty path, or one ending in a
    // colon, likewise yields an empty last entry and so the current folder.
    std::string folder(path.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(name);
    if (run_error(candidate) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

std::string own_folder() {
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  std::string exe(buffer.data(), static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  // "/opt/x/prog" gives "/opt/x". A program in the root keeps its slash and gives "/", since an
  // empty result means the folder is unknown.
  return slash == std::string::npos ? std::string() : exe.substr(0, slash == 0 ? 1 : slash);
}

// Keeps unset (nullopt) apart from set but empty, which find_interpreter() treats differently. The
// view points into the environment itself, so it must be used before the variable changes.
std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

InterpreterChoice find_interpreter(std::optional<std::string_view> comspec,
                                   std::optional<std::string_view> path, std::string_view own) {
  InterpreterChoice choice;
  const std::string_view search = path.value_or(kDefaultPath);
  if (!comspec) {
    if (!own.empty()) {
      std::string beside = std::string(own) + "/" + std::string(kHostInterpreter);
      if (run_error(beside) == 0) {
        choice.program = std::move(beside);
        return choice;
      }
    }
    if (auto found = on_path(kHostInterpreter, search)) {
      choice.program = std::move(*found);
      return choice;
    }
    choice.problem = "COMSPEC is not set, and there is no " + std::string(kHostInterpreter) +
                     " beside ivra-install" + (own.empty() ? "" : " in " + std::string(own)) +
                     " or on PATH to run the command; set COMSPEC to the command interpreter";
    return choice;
  }
  // An empty COMSPEC is a problem of its own and does not fall back to the host interpreter as an
  // unset one does.
  if (comspec->empty()) {
    choice.problem = "COMSPEC is set but empty; set it to the command interpreter (COMSPEC=" +
                     std::string(kHostInterpreter) + ") or unset it";
    return choice;
  }
  if (comspec->find('/') == std::string_view::npos) {
    if (auto found = on_path(*comspec, search)) {
      choice.program = std::move(*found);
      return choice;
    }
    choice.problem = "COMSPEC names " + std::string(*comspec) +
                     ", and there is no program of that name on PATH to run the command";
    return choice;
  }
  const std::string program(*comspec);
  if (const int error = run_error(program); error != 0) {
    choice.problem =
        "COMSPEC names " + program + ", which cannot run the command: " + std::strerror(error);
    return choice;
  }
  choice.program = program;
  return choice;
}

std::vector<std::string> FoundInterpreter::environment() const {
  std::vector<std::string> entries{"COMSPEC=" + program_};
  // The inner COMSPEC is dropped so that the one put first stays the single entry. The "=" in the
  // prefix keeps variables whose names merely begin with COMSPEC.
  for (std::string& entry : inner_.environment())
    if (entry.rfind("COMSPEC=", 0) != 0) entries.push_back(std::move(entry));
  return entries;
}

InterpreterChoice find_interpreter() {
  return find_interpreter(variable("COMSPEC"), variable("PATH"), own_folder());
}

}  // namespace ivra::options
