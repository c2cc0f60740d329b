#pragma once
// The title art, written line by line from wherever the cursor stands.

#include "console/console.hpp"

namespace ivra::installer {

// Ends the cursor's row, writes the 21 art rows cell by cell, each row ended
// by a line advance, and leaves one blank row below: 23 line advances, so
// that the art always ends on screen rows 2 to 22 with the cursor at row 24,
// column 1. Leaves 8 on 0 in effect, which the box and the prompts rely on.
void draw_title_art(console::Console& console);

}  // namespace ivra::installer
