/*
 * Mirrors the emulated screen on a terminal for as long as a DosTerminalView lives. The
 * constructor saves the terminal's modes, switches them and paints the first screen; show repaints
 * on each call, and the destructor undoes both. grid_ and cursor_ hold what was drawn last, so
 * that the graphics notice and the final leave can build on it. Since show runs on another thread,
 * it and the destructor take mutex_ before touching this state or the renderer.
 */
#include "tools/dos_view.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/sequences.hpp"
#include "platform/posix/terminal_kind.hpp"
#include "tools/dos_link.hpp"

namespace ivra::tools {
namespace {

// The screen counts from 0 and the console from 1, so row 24, column 79 becomes 25, 80.
platform::Position cursor_of(const DosScreen& screen) {
  return platform::clipped({screen.cursor_row + 1, screen.cursor_column + 1});
}

// The BIOS's shape: a start line past the end hides the cursor; a start
// near the top is a block.
platform::CursorMark mark_of(const DosScreen& screen) {
  // Bit 5 of the start line switches the cursor off on its own, whatever the lines are. The
  // default shape, 6 to 7, gives the normal mark, and 0 to 7 the insert mark.
  if ((screen.cursor_start & 0x20) != 0 || screen.cursor_start > screen.cursor_end)
    return platform::CursorMark::hidden;
  return screen.cursor_start < 4 ? platform::CursorMark::insert : platform::CursorMark::normal;
}

}  // namespace

platform::Grid grid_of(const DosScreen& screen) {
  platform::Grid grid{};
  for (std::size_t row = 0; row < platform::kRows; ++row) {
    for (std::size_t col = 0; col < platform::kCols; ++col) {
      // Two bytes per cell, character then attribute: with 80 columns, row 1 starts at byte 160.
      const std::size_t at = (row * platform::kCols + col) * 2;
      grid[row][col] = {screen.cells[at], platform::Attribute{screen.cells[at + 1]}, true};
    }
  }
  return grid;
}

DosTerminalView::DosTerminalView(int fd, const DosScreen& start, bool erase)
    : fd_(fd),
      renderer_(platform::posix::TerminalKind::from_environment(
                    platform::posix::TerminalEnvironment::current()),
                cursor_of(start)) {
  termios mode{};
  // When the modes cannot be read, saved_ stays empty, and the destructor then leaves them alone
  // too.
  if (::tcgetattr(fd_, &mode) == 0) {
    saved_ = mode;
    // Keys one by one, unechoed, as typed (Enter is CR); the signal keys
    // keep their meaning.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // With IXON off, Ctrl+S and Ctrl+Q arrive as keys instead of stopping the output.
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    // A read waits for one byte and returns as soon as it has it.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSADRAIN, &mode);
  }
  renderer_.set_extent(0, 0);
  if (erase) renderer_.erase_terminal();
  std::string bytes = renderer_.enter();
  grid_ = grid_of(start);
  cursor_ = cursor_of(start);
  bytes += renderer_.render({grid_, cursor_, mark_of(start), 0, 0});
  write_all(bytes);
}

DosTerminalView::~DosTerminalView() {
  // Waits for a show in progress. One that begins later would use a dead object, so the link's
  // thread must be done with the view by now.
  const std::lock_guard<std::mutex> lock(mutex_);
  // The modes the view changed, as a terminal has them by default: the
  // cursor shown in its own shape, autowrap on.
  const platform::posix::TerminalKind kind = platform::posix::TerminalKind::from_environment(
      platform::posix::TerminalEnvironment::current());
  const std::string found =
      std::string(kind.linux_console ? platform::posix::seq::kLinuxShapeDefault
                                     : platform::posix::seq::kShapeDefault) +
      std::string(platform::posix::seq::kCursorShow) +
      std::string(platform::posix::seq::kAutowrapOn);
  write_all(renderer_.leave(cursor_, found));
  // Comes after the last bytes; TCSADRAIN lets them go out before the modes change.
  if (saved_) ::tcsetattr(fd_, TCSADRAIN, &*saved_);
}

void DosTerminalView::show(const DosScreen& screen, std::uint8_t mode) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!is_text_mode(mode)) {
    // Further frames in graphics mode write nothing until a text mode has come back.
    if (told_graphics_) return;
    told_graphics_ = true;
    // Said on the bottom row, over what stood there.
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    // The mode in hexadecimal without a leading zero: 19 gives "13h", 4 gives "4h".
    const std::string line = std::string(" The DOS program switched to graphics mode ") +
                             (mode >= 16 ? std::string(1, kDigits[mode >> 4]) : "") +
                             kDigits[mode & 15] + "h: not shown here.";
    for (std::size_t col = 0; col < platform::kCols; ++col)
      grid_[platform::kRows - 1][col] = {
          static_cast<std::uint8_t>(col < line.size() ? line[col] : ' '), platform::Attribute{0x70},
          true};
    write_all(renderer_.render({grid_, cursor_, platform::CursorMark::hidden, 0, 0}));
    return;
  }
  // Lets the next switch to graphics be announced again; the new grid replaces the notice.
  told_graphics_ = false;
  grid_ = grid_of(screen);
  cursor_ = cursor_of(screen);
  write_all(renderer_.render({grid_, cursor_, mark_of(screen), 0, 0}));
}

// A write may take only part of the bytes, so it goes on from where it stopped and repeats after a
// signal. Any other failure drops the rest silently, so a lost terminal does not end the run from
// here.
void DosTerminalView::write_all(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace ivra::tools
