#pragma once
// A benchmark's targets. Each figure is checked against its target as the
// benchmark ends; the misses become the benchmark's error, and the
// benchmarks' main (bench_main.cpp) then ends with a failure, naming every
// miss, its figure and its target in the last lines it prints.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace ivra::bench {

class Targets {
 public:
  explicit Targets(benchmark::State& state) : state_(state) {}
  ~Targets() {
    if (!misses_.empty()) state_.SkipWithError(("missed: " + misses_).c_str());
  }
  Targets(const Targets&) = delete;
  Targets& operator=(const Targets&) = delete;

  // `figure`, named `name`, is at most `target`.
  void require(double figure, double target, std::string_view name) {
    if (figure <= target) return;
    char line[160];
    std::snprintf(line, sizeof line, "%s%.*s %g, target <= %g", misses_.empty() ? "" : "; ",
                  static_cast<int>(name.size()), name.data(), figure, target);
    misses_ += line;
  }

 private:
  benchmark::State& state_;
  std::string misses_;
};

}  // namespace ivra::bench
