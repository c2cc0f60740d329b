// -h, --help, -V, --version and misuse, the same way in all five programs:
// run as processes, in an empty working folder that must stay empty.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::TempFolder;
using testing::ToolResult;

struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {
    {"ivra-install", IVRA_INSTALL_PATH},
    {"ivra-command", testing::kIvraCommand},
    {"mkpcbtxt", testing::kMkpcbtxt},
    {"rdpcbtxt", testing::kRdpcbtxt},
    {"make-demo-board", testing::kMakeDemoBoard},
};

const char* path_of(std::string_view name) {
  for (const Program& p : kPrograms)
    if (p.name == name) return p.path;
  throw std::invalid_argument("no program " + std::string(name));
}

// Keys on standard input too: an installer that started after all would
// show its screens on standard output.
ToolResult run_in(const TempFolder& work, std::string_view name, std::vector<std::string> args) {
  return run_tool({path_of(name), std::move(args), {}, work.path(), "x\r\r\r\r"});
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The spellings of --help and --version, and what the first option decides
// when more follow.
enum class Answer { help, version };

struct OptionCase {
  std::vector<std::string> args;
  Answer answer;
};

const OptionCase kOptionCases[] = {
    {{"--help"}, Answer::help},
    {{"-h"}, Answer::help},
    {{"--version"}, Answer::version},
    {{"-V"}, Answer::version},
    // The first option answers; nothing after it is read.
    {{"-h", "--bogus"}, Answer::help},
    {{"-V", "--help"}, Answer::version},
    {{"--version", "ignored"}, Answer::version},
};

std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

TEST(ProgramOptions, HelpAndVersionGoToStandardOutputAndDoNothingElse) {
  for (const Program& p : kPrograms) {
    const std::string name = p.name;
    TempFolder work;
    const std::string help = run_in(work, name, {"--help"}).out;
    EXPECT_EQ(help.rfind("Usage: " + name, 0), 0u) << help;
    EXPECT_NE(help.find("\n       " + name + " -h | --help | -V | --version\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -h, --help     show this help and exit\n"), std::string::npos) << help;
    EXPECT_TRUE(ends_with(help, "\n  -V, --version  show the version and exit\n")) << help;
    EXPECT_EQ(help.find('\x1b'), std::string::npos) << name;
    const std::string version = name == "ivra-install"
                                    ? "ivra-install " IVRA_VERSION "\n"
                                    : name + " (ivra-install) " IVRA_VERSION "\n";

    for (const OptionCase& c : kOptionCases) {
      const std::string shown = name + joined(c.args);
      ToolResult run = run_in(work, name, c.args);
      EXPECT_EQ(run.status, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_EQ(run.out, c.answer == Answer::help ? help : version) << shown;
      EXPECT_TRUE(std::filesystem::is_empty(work.path())) << shown;
    }
  }
}

TEST(ProgramOptions, MisuseIsALineOfUsageThenTheWayToHelpAndStatus2) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {"ivra-install", {"--bogus"}, "unknown option --bogus"},
      // Short options are single letters in one case: these are not -h and -V.
      {"ivra-install", {"-H"}, "unknown option -H"},
      {"ivra-install", {"-v"}, "unknown option -v"},
      {"ivra-install", {"-hV"}, "unknown option -hV"},
      {"ivra-install", {"C:\\PCB"}, "unexpected argument C:\\PCB"},
      {"ivra-install", {"--", "--help"}, "unexpected argument --help"},
      {"ivra-install", {"--", "-h"}, "unexpected argument -h"},
      {"ivra-command", {"--bogus", "/C", "x"}, "unknown option --bogus"},
      {"ivra-command", {"-x", "/C", "x"}, "unknown option -x"},
      {"ivra-command", {}, "no arguments"},
      {"ivra-command", {"/K", "x"}, "the first argument must be /C"},
      {"ivra-command", {"/Cx"}, "the first argument must be /C"},
      {"ivra-command", {"--", "-h"}, "the first argument must be /C"},
      {"mkpcbtxt", {"--bogus"}, "unknown option --bogus"},
      {"mkpcbtxt", {"-v", "F", "/I:418", "x"}, "unknown option -v"},
      {"mkpcbtxt", {}, "no entry given with /I:N or /R:N"},
      {"mkpcbtxt", {"F", "418", "x"}, "no entry given with /I:N or /R:N"},
      {"mkpcbtxt", {"F", "/I:418"}, "too few arguments"},
      // Which record was meant is anyone's guess, and the second is not the text.
      {"mkpcbtxt", {"F", "/I:418", "/I:419", "x"}, "/I: or /R: is given more than once"},
      {"mkpcbtxt", {"F", "/r:418", "/I:418", "x"}, "/I: or /R: is given more than once"},
      {"mkpcbtxt", {"F", "/R:418", "x"}, "too many arguments; /R:N takes no text"},
      {"mkpcbtxt", {"/R:418"}, "too few arguments"},
      {"mkpcbtxt",
       {"F", "/I:418", "Press", "Enter"},
       "too many arguments; put the text in double quotes"},
      {"rdpcbtxt", {"--bogus", "F"}, "unknown option --bogus"},
      {"rdpcbtxt", {"-x", "F"}, "unknown option -x"},
      {"rdpcbtxt", {}, "no arguments"},
      {"rdpcbtxt", {"F", "1", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "1", "/O", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "/O"}, "/O needs an entry number N"},
      {"make-demo-board", {"--bogus"}, "unknown option --bogus"},
      {"make-demo-board", {"-H", "board", "mkpcbtxt"}, "unknown option -H"},
      {"make-demo-board", {"board"}, "too few arguments"},
      {"make-demo-board", {"board", "mkpcbtxt", "more"}, "too many arguments"},
  };
  for (const Case& c : cases) {
    TempFolder work;
    const std::string name = c.program;
    const std::string shown = name + joined(c.args);
    ToolResult run = run_in(work, name, c.args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    // Two lines: what was wrong with the usage, then where to read more.
    const std::size_t first_end = run.err.find('\n');
    ASSERT_NE(first_end, std::string::npos) << shown << ": " << run.err;
    const std::string first = run.err.substr(0, first_end);
    EXPECT_EQ(first.rfind(name + ": " + c.problem + ". Usage: " + name, 0), 0u) << run.err;
    EXPECT_EQ(run.err.substr(first_end + 1), "Try '" + name + " --help'.\n") << shown;
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << shown;
  }
}

// Where `text` holds a byte that a terminal obeys, line ends apart (C0, DEL,
// a C1 control in UTF-8); npos for none.
std::size_t first_control(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F ||
        (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
      return i;
  }
  return std::string::npos;
}

// Whatever an option's value, a file's or a folder's name, a record number
// or a variable holds, a message shows it, and nothing in it reaches the
// terminal as a control: a title, the alternate screen and red, a DEL, a C1
// control, a byte that is not UTF-8.
TEST(ProgramOptions, MessagesShowOutsideBytesAndObeyNone) {
  const std::string title = "\x1b]2;OWNED\a\x1b[?1049h\x1b[31m";
  const std::string title_shown = "<ESC>]2;OWNED<BEL><ESC>[?1049h<ESC>[31m";
  const std::string red = "\x1b[31m";
  TempFolder work;
  const std::string board = work / "board";
  testing::make_demo_board(board);
  const std::string text_file = "C:\\PCB\\GEN\\PCBTEXT";
  std::filesystem::copy_file(board + "/PCB/GEN/PCBTEXT", board + "/T" + red);
  // A drive whose folder's name holds red, with a script that cannot start.
  const std::string odd_drive = work / ("drive" + red);
  std::filesystem::create_directory(odd_drive);
  testing::write_file(odd_drive + "/A", "#!/nonexistent\n", 0755);
  // A command interpreter whose name holds red, and a folder to list in.
  const std::string odd_comspec = work / ("command" + red);
  std::filesystem::create_symlink(testing::kIvraCommand, odd_comspec);
  const std::string listing_folder = work / ("list" + red);
  std::filesystem::create_directory(listing_folder);

  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string shown;  // in standard output or standard error
    std::string folder = "";
  };
  const std::vector<std::string> answers{"--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"ivra-install",
       with({"--utility-dir", "C:\\X" + title},
            {"--text-dir", "C:\\PCB\\GEN", "--ppe-dir", "C:\\PPE"}),
       {},
       "ivra-install: --utility-dir C:\\X" + title_shown + " holds a control character. "},
      {"ivra-install",
       with(answers, {"--ppe-dir", "C:\\PPE\x7f"}),
       {},
       "ivra-install: --ppe-dir C:\\PPE<DEL> holds a control character. "},
      {"ivra-install", {"--bogus\xe9"}, {}, "ivra-install: unknown option --bogus<0xE9>. "},
      {"ivra-install",
       with(answers, {"--ppe-dir", "C:\\PPE"}),
       {{"COMSPEC", "/none" + red}},
       "ivra-install: COMSPEC names /none<ESC>[31m, which cannot run the command"},
      {"ivra-install",
       with(with({"--dry-run"}, answers), {"--ppe-dir", "C:\\PPE"}),
       {{"COMSPEC", odd_comspec}, {"IVRA_DRIVE_C", board}},
       "Command interpreter: " + work.path() + "/command<ESC>[31m\n"},
      {"ivra-command",
       {"-\xc2\x9b"
        "31m",
        "/C", "x"},
       {},
       "unknown option -<U+009B>31m. "},
      {"ivra-command",
       {"/C", "C:\\A"},
       {{"IVRA_DRIVE_C", odd_drive}},
       "Cannot execute " + odd_drive.substr(0, odd_drive.size() - red.size()) + "<ESC>[31m/A: "},
      {"mkpcbtxt", {"\x1b]0;x\a", "/I:1", "x"}, {}, "mkpcbtxt: Cannot open <ESC>]0;x<BEL>: "},
      {"mkpcbtxt",
       {text_file, "/I:1" + red, "x"},
       {{"IVRA_DRIVE_C", board}},
       "mkpcbtxt: \"1<ESC>[31m\" is not an entry number\n"},
      {"mkpcbtxt",
       {"C:\\T" + red, "/I:1", "hello"},
       {{"IVRA_DRIVE_C", board}},
       "Entry 1 of C:\\T<ESC>[31m changed\n"},
      {"rdpcbtxt", {"\x1b]0;x\a"}, {}, "rdpcbtxt: Cannot open <ESC>]0;x<BEL>: "},
      {"rdpcbtxt",
       {text_file, "4" + red},
       {{"IVRA_DRIVE_C", board}},
       "rdpcbtxt: There is no entry 4<ESC>[31m: "},
      {"rdpcbtxt",
       {text_file},
       {{"IVRA_DRIVE_C", board}},
       "written to " + work.path() + "/list<ESC>[31m/PCBTEXT.LST\n",
       listing_folder},
      {"make-demo-board",
       {work / "new", "M" + red},
       {},
       "make-demo-board: M<ESC>[31m is not a file\n"},
  };
  for (const Case& c : cases) {
    testing::ToolCall call{path_of(c.program), c.args, c.env,
                           c.folder.empty() ? work.path() : c.folder, ""};
    call.new_session = true;
    const ToolResult run = run_tool(call);
    const std::string both = run.out + run.err;
    SCOPED_TRACE(c.shown);
    EXPECT_NE(both.find(c.shown), std::string::npos) << both;
    EXPECT_EQ(first_control(both), std::string::npos) << both;
  }
}

// After the first operand nothing is an option: a command line or a record's
// text may start with dashes; "--" lets the first operand start with one too.
TEST(ProgramOptions, ArgumentsAfterTheFirstAreNeverOptions) {
  TempFolder board;
  testing::make_demo_board(board.path());
  std::filesystem::copy_file(testing::kShowArgs, board / "SHOWARGS");
  auto run = [&](const char* program, std::vector<std::string> args) {
    return run_tool({program, std::move(args), {{"IVRA_DRIVE_C", board.path()}}, board.path(), ""});
  };

  // Everything after /C is the command line's, -h and -V included.
  struct CommandCase {
    std::vector<std::string> args;
    std::string shown;
  };
  const CommandCase commands[] = {
      {{"/C", "C:\\SHOWARGS", "--help", "-x"}, "[--help]\n[-x]\n"},
      {{"/C", "C:\\SHOWARGS", "-h", "-V"}, "[-h]\n[-V]\n"},
      {{"/C", "C:\\SHOWARGS -h"}, "[-h]\n"},
      {{"--", "/C", "C:\\SHOWARGS --version"}, "[--version]\n"},
  };
  for (const CommandCase& c : commands) {
    ToolResult shown = run(testing::kIvraCommand, c.args);
    EXPECT_EQ(shown.status, 0) << joined(c.args) << ": " << shown.err;
    EXPECT_EQ(shown.out, c.shown) << joined(c.args);
  }

  for (const char* text : {"--help", "-h", "-V"}) {
    ToolResult set = run(testing::kMkpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "/I:418", text});
    EXPECT_EQ(set.status, 0) << text << ": " << set.err;
    ToolResult read = run(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "418"});
    EXPECT_EQ(read.out, std::string(text) + "\n");
  }

  ToolResult missing = run(testing::kRdpcbtxt, {"--", "-x", "418"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open -x"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace ivra::tools
