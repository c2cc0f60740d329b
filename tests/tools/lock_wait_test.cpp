// Waiting for a lock that another run holds: the user is told, and the wait
// has an end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tool_test_support.hpp"
#include "tools/atomic_file.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The lock that "another run" holds: an open file description of its own,
// which flock treats as another holder, in this process.
class Holder {
 public:
  explicit Holder(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

const std::string kHolder = "process " + std::to_string(::getpid());

TEST(LockWaitTest, SaysWhatItWaitsForAndGoesOnOnceTheLockIsFree) {
  testing::TempFolder folder;
  const std::string path = folder / "PCBTEXT";
  testing::write_file(path, "held");
  Holder holder(path);
  std::vector<std::string> told;
  LockWait wait{200ms, 20s, [&](const std::string& message) {
                  told.push_back(message);
                  holder.release();  // the other run ends just then
                }};
  const auto start = Clock::now();
  const LockedFile file(path, "C:\\PCB\\GEN\\PCBTEXT", wait);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(file.read_all(), "held");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Waiting for C:\\PCB\\GEN\\PCBTEXT, which " + kHolder + " holds locked");
}

TEST(LockWaitTest, GivesUpAtItsBound) {
  testing::TempFolder folder;
  const std::string path = folder / "PCBTEXT";
  testing::write_file(path, "held");
  const Holder file_holder(path);
  const Holder folder_holder(folder.path());
  int told = 0;
  const LockWait wait{100ms, 1s, [&](const std::string&) { ++told; }};
  const auto start = Clock::now();
  try {
    const LockedFile file(path, "C:\\PCB\\GEN\\PCBTEXT", wait);
    ADD_FAILURE() << "the lock was taken from its holder";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), "C:\\PCB\\GEN\\PCBTEXT is still locked by " + kHolder +
                                             " after 1 second; it is left as it is");
  }
  EXPECT_GE(Clock::now() - start, 1s);
  EXPECT_EQ(told, 1);
  // A folder's turn the same way.
  EXPECT_THROW(LockedFolder(folder.path(), "the listing", wait), ToolError);
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace ivra::tools
