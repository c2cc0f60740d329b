// DOS programs in the DOS emulator, through ivra-command as the installer
// runs it, measured from outside: the wall time of a whole run of a program
// that does nothing; on a terminal (a pseudo-terminal here), how long a
// typed key takes to reach the program's keyboard buffer and how long what
// the program then writes into video memory takes to be shown on the
// terminal (ivra-command traces the moment each key reached DOS, on the
// same steady clock, see IVRA_DOS_TRACE); and the emulator's share of a
// core while the program waits for a key.
//
// Targets (a miss is the benchmark's error, and fails the run):
//   a whole run: <= 800 ms wall (the median of the iterations);
//   a key delivered: <= 100 ms (the slowest of the keys);
//   a screen change shown: <= 100 ms after the program's write (the slowest);
//   the emulator while the program waits for a key: <= 25% of a core.
// Without dosbox the benchmark says so in its label and checks nothing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "targets.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRunTargetMs = 800;
constexpr double kKeyTargetMs = 100;
constexpr double kScreenTargetMs = 100;
constexpr double kWaitingCpuTarget = 0.25;

bool emulator_installed() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (::access((std::string(folder) + "/dosbox").c_str(), X_OK) == 0) return true;
  return false;
}

double since_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// A folder of the benchmark's own: drive C: with the two programs, the
// emulator's private folders, the trace.
struct Board {
  fs::path root = fs::temp_directory_path() / ("ivra-dos-bench-" + std::to_string(::getpid()));
  Board() {
    fs::create_directories(root / "C");
    fs::create_directories(root / "tmp");
    std::ofstream(root / "C/QUIT.COM", std::ios::binary) << std::string("\xB8\x00\x4C\xCD\x21", 5);
    fs::copy_file(DOS_ECHOKEY_PATH, root / "C/ECHOKEY.COM");
  }
  ~Board() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::vector<std::string> environment() const {
    return {"IVRA_DRIVE_C=" + (root / "C").string(), "TMPDIR=" + (root / "tmp").string(),
            "TERM=xterm-256color", "PATH=/usr/local/bin:/usr/bin:/bin",
            "IVRA_DOS_TRACE=" + (root / "trace").string()};
  }
};

// Runs ivra-command /C TEXT with `environment`, optionally on a new
// pseudo-terminal (its master returned in `master`); returns the pid.
pid_t start(const std::string& text, const std::vector<std::string>& environment, int* master) {
  std::vector<std::string> words = {IVRA_COMMAND_PATH, "/C", text};
  const auto exec = [&] {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  };
  if (master == nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      exec();
    }
    return pid;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = ::forkpty(master, nullptr, nullptr, &size);
  if (pid == 0) exec();
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Reads the terminal until `needle` shows in what came since `seen`, or
// `limit` passes; what came is appended to `seen`.
bool read_until(int master, std::string& seen, std::size_t from, const std::string& needle,
                std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (seen.find(needle, from) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// The times of the trace's lines of one kind, in milliseconds.
std::vector<double> traced(const fs::path& trace, const std::string& kind) {
  std::ifstream in(trace);
  std::vector<double> times;
  std::string word;
  double ms = 0;
  while (in >> word >> ms)
    if (word == kind) times.push_back(ms);
  return times;
}

// The emulator's CPU time so far, in seconds: the child of `parent`.
double emulator_cpu(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = 0;
  if (!(children >> child)) return -1;
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_DosRun(benchmark::State& state) {
  if (!emulator_installed()) {
    for (auto _ : state) {
    }
    state.SetLabel("skipped: dosbox is not installed (scripts/setup.sh test installs it)");
    return;
  }
  const Board board;
  std::vector<double> runs;
  double slowest_key = 0;
  double slowest_screen = 0;
  double waiting_cpu = 0;
  bool lost = false;
  for (auto _ : state) {
    // A whole run of a program that does nothing.
    const auto begin = Clock::now();
    const int quit = wait_for(start("C:\\QUIT", board.environment(), nullptr));
    runs.push_back(since_ms(begin));
    if (!WIFEXITED(quit) || WEXITSTATUS(quit) != 0) lost = true;

    // Keys typed on a terminal, each written back by the program.
    fs::remove(board.root / "trace");
    int master = -1;
    const pid_t pid = start("C:\\ECHOKEY", board.environment(), &master);
    std::string seen;
    if (!read_until(master, seen, 0, "READY", std::chrono::seconds(20))) lost = true;
    const std::string keys = "qwerty";
    std::vector<double> typed;
    std::vector<double> shown;
    for (std::size_t i = 0; i < keys.size() && !lost; ++i) {
      // Typed at no particular moment of the emulator's timer.
      ::usleep(static_cast<useconds_t>(37000 + 11000 * i));
      const std::size_t from = seen.size();
      typed.push_back(now_ms());
      if (::write(master, &keys[i], 1) != 1) lost = true;
      if (!read_until(master, seen, from, std::string(1, keys[i]), std::chrono::seconds(5)))
        lost = true;
      shown.push_back(now_ms());
      if (i == 2) {
        const double cpu_before = emulator_cpu(pid);
        const auto wait_begin = Clock::now();
        ::usleep(1000000);
        waiting_cpu = std::max(waiting_cpu,
                               (emulator_cpu(pid) - cpu_before) / (since_ms(wait_begin) / 1000.0));
      }
    }
    (void)!::write(master, "\x1B", 1);
    std::string rest;
    read_until(master, rest, 0, "\x01\x02", std::chrono::seconds(5));  // to its end
    const int status = wait_for(pid);
    ::close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lost = true;
    const std::vector<double> delivered = traced(board.root / "trace", "delivered");
    if (delivered.size() < typed.size()) lost = true;
    for (std::size_t i = 0; i < typed.size() && i < delivered.size(); ++i) {
      slowest_key = std::max(slowest_key, delivered[i] - typed[i]);
      slowest_screen = std::max(slowest_screen, shown[i] - delivered[i]);
    }
  }
  std::sort(runs.begin(), runs.end());
  const double median = runs.empty() ? 0 : runs[runs.size() / 2];
  state.counters["run_ms"] = median;
  state.counters["key_ms"] = slowest_key;
  state.counters["screen_ms"] = slowest_screen;
  state.counters["waiting_cpu"] = waiting_cpu;
  if (lost) {
    state.SkipWithError("a DOS run failed or a key or its echo never came");
    return;
  }
  ivra::bench::Targets targets(state);
  targets.require(median, kRunTargetMs, "run_ms");
  targets.require(slowest_key, kKeyTargetMs, "key_ms");
  targets.require(slowest_screen, kScreenTargetMs, "screen_ms");
  targets.require(waiting_cpu, kWaitingCpuTarget, "waiting_cpu");
}
BENCHMARK(BM_DosRun)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
