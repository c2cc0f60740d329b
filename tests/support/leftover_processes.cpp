/*
 * Finds the test process's own children by scanning /proc, gives them time to end, then kills and
 * reaps those that stay. An orphan turns up in that scan only if adopt_orphans() ran before its
 * parent ended, so that call comes first. Reaping takes the exit status of any ended child, so a
 * test that wants a status must collect it before processes_left_behind().
 */
#include "support/leftover_processes.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace ivra::test {

namespace {

// The parent's pid from /proc/<pid>/stat: the fourth field, after the
// command name in parentheses (which may hold spaces and parentheses).
pid_t parent_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The last ')' is the right one even if the name holds another: "7 (a) b) S 1" leaves " S 1", so
  // the parent is 1.
  const std::size_t close = stat.rfind(')');
  // A process gone since the directory was read gives an empty line, and 0 never equals our own
  // pid.
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

std::string command_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string words;
  std::getline(in, words, '\0');
  for (std::string word; std::getline(in, word, '\0');) words += " " + word;
  return words;
}

std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (parent_of(name) == self) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  ::closedir(proc);
  return found;
}

void reap_ended() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace

void adopt_orphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::string processes_left_behind(std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  // An ended child keeps its /proc entry until it is waited for, so reaping comes before each
  // listing.
  reap_ended();
  std::vector<pid_t> left = children();
  while (!left.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reap_ended();
    left = children();
  }
  std::string report;
  for (const pid_t pid : left) {
    // The command line has to be read before the kill, which takes it away.
    report += std::to_string(pid) + " " + command_line(pid) + "\n";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return report;
}

}  // namespace ivra::test
