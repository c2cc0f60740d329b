// What watching over the installer's work from a process of its own costs a
// normal run: the time from the program's start to the first instruction of
// its work (the shared page, the signals held, the child made and
// scheduled), and from the work's end to the end of the process the shell
// waits for (the supervisor woken, what is left looked for, the exit seen).
//
// Targets (a miss is the benchmark's error, and fails the run): the median
// of each at most 5 ms.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/posix/supervisor.hpp"
#include "targets.hpp"

namespace {

std::int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

double median_ms(std::vector<std::int64_t> spans) {
  std::sort(spans.begin(), spans.end());
  return static_cast<double>(spans[spans.size() / 2]) / 1e6;
}

void BM_SupervisedRun(benchmark::State& state) {
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> ends;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t program = ::fork();
    if (program == 0) {
      // The program as the shell started it.
      ::close(fds[0]);
      const ivra::platform::posix::UntoldLine nothing_to_tell;
      const std::int64_t started = now_ns();
      ivra::platform::posix::supervise(nothing_to_tell);
      const std::int64_t times[2] = {started, now_ns()};
      [[maybe_unused]] const ssize_t n = ::write(fds[1], times, sizeof times);
      ::_exit(0);
    }
    ::close(fds[1]);
    std::int64_t times[2] = {0, 0};
    const bool read_all = ::read(fds[0], times, sizeof times) == static_cast<ssize_t>(sizeof times);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(program, &status, 0);
    const std::int64_t ended = now_ns();
    if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the supervised run did not end as its work did");
      return;
    }
    starts.push_back(times[1] - times[0]);
    ends.push_back(ended - times[1]);
  }
  const double start_ms = median_ms(starts);
  const double end_ms = median_ms(ends);
  state.counters["start_ms"] = start_ms;
  state.counters["end_ms"] = end_ms;
  ivra::bench::Targets targets(state);
  targets.require(start_ms, 5.0, "start ms (median)");
  targets.require(end_ms, 5.0, "end ms (median)");
}
BENCHMARK(BM_SupervisedRun)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
