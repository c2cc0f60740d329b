#pragma once
// The DOS screen where the user is: on a terminal, drawn live through the
// installer's own renderer (the same cells, colours and cursor as the
// console shows), with the terminal in a raw mode so that its keys reach
// DOS one by one; Ctrl+C still interrupts (the signal ends the run as
// before). Everything is put back as it was found when the view ends.

#include <termios.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/posix/renderer.hpp"
#include "tools/dos_script.hpp"

namespace ivra::tools {

// The screen in the console's form.
platform::Grid grid_of(const DosScreen& screen);

class DosTerminalView {
 public:
  // `fd`: the terminal, read for keys and written to; the screen starts as
  // `start`. `erase`: the terminal shows something else (not the installer's
  // screen), so it is erased first.
  DosTerminalView(int fd, const DosScreen& start, bool erase);
  ~DosTerminalView();
  DosTerminalView(const DosTerminalView&) = delete;
  DosTerminalView& operator=(const DosTerminalView&) = delete;

  // Shows the screen; a graphics mode is said in one line instead, once.
  // Called from the link's thread.
  void show(const DosScreen& screen, std::uint8_t mode);

 private:
  void write_all(const std::string& bytes) const;

  int fd_;
  std::optional<termios> saved_;
  std::mutex mutex_;
  platform::posix::Renderer renderer_;
  platform::Grid grid_{};
  platform::Position cursor_;
  bool told_graphics_ = false;
};

}  // namespace ivra::tools
