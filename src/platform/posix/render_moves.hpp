#pragma once
// The cursor-moving sequences the renderer chooses between, each with its
// length in bytes, so that a move can be priced before it is written.

#include <string>

#include "platform/display.hpp"

namespace ivra::platform::posix {

// ESC [ n X, the count left out when it is 1 (the default).
int counted_cost(int n);
void append_counted(std::string& out, int n, char final);

// CUP with the default parameters left out: ESC[H, ESC[rH, ESC[;cH, ESC[r;cH.
int cup_cost(Position to);
void append_cup(std::string& out, Position to);

}  // namespace ivra::platform::posix
