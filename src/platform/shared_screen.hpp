#pragma once
// The text screen a program hands to a child that shares it (the command
// interpreter running a DOS program): the child starts on it and hands back
// the screen as its program left it. It travels in a file whose descriptor
// the environment names; the child marks the screen it hands back, so that
// a child that never looked at it (a host program) hands nothing back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::platform {

// Names the descriptor, a number.
inline constexpr const char* kSharedScreenVariable = "IVRA_SCREEN_FD";

struct SharedScreen {
  // 25 rows of 80 cells, each its character and its colour byte.
  std::array<std::uint8_t, 4000> cells{};
  std::uint8_t column = 0;  // the cursor, from 0
  std::uint8_t row = 0;
  bool handed_back = false;  // written by the child
};

inline constexpr std::size_t kSharedScreenSize = 4 + 4000 + 2;

inline std::string encode_shared_screen(const SharedScreen& screen) {
  std::string out(screen.handed_back ? "IVS1" : "IVS0");
  out.append(screen.cells.begin(), screen.cells.end());
  out += static_cast<char>(screen.column);
  out += static_cast<char>(screen.row);
  return out;
}

inline std::optional<SharedScreen> decode_shared_screen(std::string_view bytes) {
  if (bytes.size() != kSharedScreenSize) return std::nullopt;
  SharedScreen screen;
  if (bytes.starts_with("IVS1")) {
    screen.handed_back = true;
  } else if (!bytes.starts_with("IVS0")) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < screen.cells.size(); ++i)
    screen.cells[i] = static_cast<std::uint8_t>(bytes[4 + i]);
  screen.column = static_cast<std::uint8_t>(bytes[4004]);
  screen.row = static_cast<std::uint8_t>(bytes[4005]);
  if (screen.column >= 80 || screen.row >= 25) return std::nullopt;
  return screen;
}

}  // namespace ivra::platform
