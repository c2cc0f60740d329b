// The benchmarks' main: Google Benchmark's own, except that a benchmark that
// reports an error (a missed target, see targets.hpp) makes the program fail,
// and every such error is repeated after the table, so that it stands in
// the last lines of the run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class MissRecorder final : public benchmark::ConsoleReporter {
 public:
  MissRecorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) misses_.push_back(run.benchmark_name() + ": " + run.error_message);
    ConsoleReporter::ReportRuns(runs);
  }
  const std::vector<std::string>& misses() const { return misses_; }

 private:
  std::vector<std::string> misses_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MissRecorder reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  for (const std::string& miss : reporter.misses()) std::fprintf(stderr, "%s\n", miss.c_str());
  if (!reporter.misses().empty())
    std::fprintf(stderr, "%s: %zu benchmark(s) missed a target\n", argv[0],
                 reporter.misses().size());
  return reporter.misses().empty() ? 0 : 1;
}
