// A write of the PCBTEXT file cut off part-way, by a failing disk or by the
// end of the process, never leaves a damaged file behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tool_test_support.hpp"
#include "tools/atomic_file.hpp"
#include "tools/pcbtext.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::snapshot;
using testing::TempFolder;

constexpr long kFileSize = 781L * 80;  // the demo board's PCBTEXT

// Writes `budget` bytes in all, then gives up in the way `give_up` says.
WriteFunction write_until(long budget, std::function<long()> give_up) {
  auto left = std::make_shared<long>(budget);
  return [left, give_up = std::move(give_up)](int fd, const char* data, std::size_t size) -> long {
    if (*left == 0) return give_up();
    long written = ::write(fd, data, std::min<std::size_t>(size, static_cast<std::size_t>(*left)));
    if (written > 0) *left -= written;
    return written;
  };
}

long disk_error() {
  errno = EIO;
  return -1;
}

long sudden_end() {
  ::_exit(3);
}

class InterruptedWriteTest : public ::testing::TestWithParam<long> {
 protected:
  void SetUp() override {
    testing::make_demo_board(board_.path());
    original_ = read_file(pcbtext());
  }
  std::string pcbtext() const { return board_ / "PCB/GEN/PCBTEXT"; }

  // The file holds what it held; a backup, if there is one, holds the same.
  void expect_original_kept(const std::map<std::string, std::string>& files) {
    ASSERT_EQ(files.count("PCBTEXT"), 1u);
    EXPECT_EQ(files.at("PCBTEXT"), original_);
    for (const char* backup : {"PCBTEXT.BAK", "PCBTEXT.ORG"}) {
      if (files.count(backup) != 0) {
        EXPECT_EQ(files.at(backup), original_) << backup;
      }
    }
  }
  static bool is_board_file(const std::string& name) {
    return name == "PCBTEXT" || name == "PCBTEXT.BAK" || name == "PCBTEXT.ORG";
  }

  void set_record(const WriteFunction& write) {
    set_record_text(pcbtext(), "C:\\PCB\\GEN\\PCBTEXT", 418, "!C:\\PPE\\ivra.ppe", write);
  }

  TempFolder board_;
  std::string original_;
};

// Cut-off points: before the original's copy, inside it, at its end, inside
// the backup, at its end, inside the new file, one byte short of its end.
INSTANTIATE_TEST_SUITE_P(CutOffPoints, InterruptedWriteTest,
                         ::testing::Values(0L, 1L, 418L * 80 + 3, kFileSize, kFileSize + 1,
                                           kFileSize + 418L * 80 + 5, 2 * kFileSize,
                                           2 * kFileSize + 418L * 80 + 5, 3 * kFileSize - 1));

TEST_P(InterruptedWriteTest, FailedWriteLeavesTheFileAndRemovesTheTemporary) {
  EXPECT_THROW(set_record(write_until(GetParam(), disk_error)), ToolError);
  auto files = snapshot(board_ / "PCB/GEN");
  expect_original_kept(files);
  for (const auto& [name, bytes] : files) {
    EXPECT_TRUE(is_board_file(name)) << name;
  }
  // Nothing stands in the way of the next run.
  set_record(system_write());
  EXPECT_EQ(PcbText::parse(read_file(pcbtext()), "F").text(418), "!C:\\PPE\\ivra.ppe");
}

TEST_P(InterruptedWriteTest, EndedProcessLeavesNothingButATemporaryFile) {
  EXPECT_EXIT(set_record(write_until(GetParam(), sudden_end)), ::testing::ExitedWithCode(3), "");
  auto files = snapshot(board_ / "PCB/GEN");
  expect_original_kept(files);
  int temporaries = 0;
  for (const auto& [name, bytes] : files) {
    if (is_board_file(name)) continue;
    EXPECT_TRUE(name.rfind("PCBTEXT.tmp-", 0) == 0 || name.rfind("PCBTEXT.BAK.tmp-", 0) == 0 ||
                name.rfind("PCBTEXT.ORG.tmp-", 0) == 0)
        << name;
    ++temporaries;
  }
  EXPECT_EQ(temporaries, 1);
  set_record(system_write());
  EXPECT_EQ(PcbText::parse(read_file(pcbtext()), "F").text(418), "!C:\\PPE\\ivra.ppe");
}

}  // namespace
}  // namespace ivra::tools
