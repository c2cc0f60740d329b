#include "platform/posix/posix_busy_cost.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace ivra::platform::posix {
namespace {

using Nanos = PosixBusyCost::Nanos;
using std::chrono::milliseconds;

struct Case {
  const char* name;
  const char* what;
  void (PosixBusyCost::*step)();
  long count;
  milliseconds total;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class BusyCostTotals : public testing::TestWithParam<Case> {};

// The counts the installer makes take their period time, slept in chunks
// big enough to be worth a system call; what is left under a chunk is owed
// to the next pass, never dropped.
TEST_P(BusyCostTotals, CountsTakeTheirTimeInChunks) {
  const Case& c = GetParam();
  std::vector<Nanos> sleeps;
  PosixBusyCost busy({}, [&](Nanos n) { sleeps.push_back(n); });
  for (long i = 0; i < c.count; ++i) (busy.*c.step)();
  const Nanos slept = std::accumulate(sleeps.begin(), sleeps.end(), Nanos{0});
  EXPECT_LE(slept, c.total) << c.what;
  EXPECT_GT(slept, c.total - PosixBusyCost::kChunk) << c.what;
  for (Nanos n : sleeps) EXPECT_GE(n, PosixBusyCost::kChunk) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Counts, BusyCostTotals,
                         testing::Values(Case{"TitlePause", "a title pause of 1000 passes",
                                              &PosixBusyCost::pause_pass, 1000, milliseconds(150)},
                                         Case{"KeyPromptDelay", "the key prompt's 200 x 1000 steps",
                                              &PosixBusyCost::countdown_step, 200'000,
                                              milliseconds(500)}),
                         [](const auto& p) { return std::string(p.param.name); });

// What the terminal is to show during a pause is sent before each sleep, and
// only then: passes that sleep nothing send nothing either.
TEST(BusyCost, AFewPassesSleepNothingYetButAreNotForgotten) {
  std::vector<std::string> events;
  PosixBusyCost busy([&] { events.emplace_back("show"); },
                     [&](Nanos n) { events.push_back("sleep " + std::to_string(n.count())); });
  for (int i = 0; i < 33; ++i) busy.pause_pass();  // 4.95 ms
  EXPECT_TRUE(events.empty());
  busy.pause_pass();
  const std::string slept = "sleep " + std::to_string((34 * PosixBusyCost::kPausePass).count());
  EXPECT_EQ(events, (std::vector<std::string>{"show", slept}));
}

}  // namespace
}  // namespace ivra::platform::posix
