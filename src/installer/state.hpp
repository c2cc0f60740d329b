#pragma once
// The installer's variables, one instance for the whole run.

#include "console/cp_string.hpp"

namespace ivra::installer {

struct InstallerState {
  console::CpString mkt_dir;      // where the text utility is found, ending in a backslash
  console::CpString pcbtext_dir;  // where the board's text file is found
  console::CpString ppe_dir;      // where the PPE is found
  // 1 makes title_step return to its caller right after the art. Single
  // precision, as the pauses, and compared exactly.
  float redraw_flag = 0.0f;
  float pause_counter = 0.0f;  // the busy pauses' loop variable
};

}  // namespace ivra::installer
