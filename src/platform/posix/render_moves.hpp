#pragma once
// The cursor-moving sequences the renderer chooses between, each with its
// length in bytes, so that a move can be priced before it is written.

#include <string>

namespace ivra::platform::posix {

// ESC [ n X, the count left out when it is 1 (the default).
int counted_cost(int n);
void append_counted(std::string& out, int n, char final);

// CUP with the default parameters left out: ESC[H, ESC[rH, ESC[;cH, ESC[r;cH.
int cup_cost(int row, int col);
void append_cup(std::string& out, int row, int col);

}  // namespace ivra::platform::posix
