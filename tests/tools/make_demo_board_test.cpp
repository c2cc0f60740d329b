// make-demo-board lays out only an empty or missing folder: whatever else
// it is given may be a real board.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::snapshot;
using testing::TempFolder;
using testing::ToolResult;
using testing::write_file;

ToolResult make_board(const std::string& folder, const std::string& mkpcbtxt = testing::kMkpcbtxt) {
  return run_tool({testing::kMakeDemoBoard, {folder, mkpcbtxt}, {}, {}, {}});
}

TEST(MakeDemoBoardTest, LaysOutAnEmptyOrMissingFolder) {
  TempFolder work;
  for (const std::string& folder : {work.path(), work / "new/board"}) {
    ToolResult run = make_board(folder);
    ASSERT_EQ(run.status, 0) << folder << ": " << run.err;
    const auto files = snapshot(folder);
    ASSERT_EQ(files.size(), 3u) << folder;
    EXPECT_EQ(files.at("PCB/MKPCBTXT"), read_file(testing::kMkpcbtxt));
    EXPECT_EQ(files.at("PCB/GEN/PCBTEXT").size(), 781u * 80);
    EXPECT_EQ(files.at("PPE/IVRA.PPE"), "IVRA PPE placeholder of the demo board\r\n");
  }
}

TEST(MakeDemoBoardTest, RefusesAnythingElseAndLeavesItAsItIs) {
  TempFolder work;
  // A real board with small letters, one with capitals, a demo board made
  // before (a re-run), a folder with only a hidden file, and a file.
  write_file(work / "lower/pcb/gen/pcbtext", "0PCBoard version real" + std::string(59, ' '));
  write_file(work / "lower/ppe/ivra.ppe", "the real PPE");
  write_file(work / "upper/PPE/IVRA.PPE", "the real PPE");
  ASSERT_EQ(make_board(work / "again").status, 0);
  write_file(work / "again/PCB/GEN/PCBTEXT.BAK", "kept");
  write_file(work / "hidden/.keep", "");
  write_file(work / "file", "a file");
  struct Case {
    std::string folder;
    std::string found;
  };
  const Case cases[] = {
      {"lower", " is not empty (it holds pcb/, ppe/); "},
      {"upper", " is not empty (it holds PPE/); "},
      {"again", " is not empty (it holds PCB/, PPE/); "},
      {"hidden", " is not empty (it holds .keep); "},
      {"file", " is not a folder"},
  };
  const auto before = snapshot(work.path());
  for (const Case& c : cases) {
    ToolResult run = make_board(work / c.folder);
    EXPECT_EQ(run.status, 1) << c.folder;
    EXPECT_EQ(run.err.rfind("make-demo-board: " + (work / c.folder) + c.found, 0), 0u)
        << c.folder << ": " << run.err;
    EXPECT_EQ(snapshot(work.path()), before) << c.folder;
  }
  EXPECT_FALSE(std::filesystem::exists(work / "lower/PCB"));

  // No utility to copy: refused before the folder is made.
  ToolResult run = make_board(work / "missing", work / "no-such-mkpcbtxt");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no-such-mkpcbtxt is not a file"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(work / "missing"));
}

}  // namespace
}  // namespace ivra::tools
