/*
 * Prices cursor moves and writes them; each cost must equal the bytes its append function adds, so
 * change both together.
 */
#include "platform/posix/render_moves.hpp"

#include "platform/posix/sequences.hpp"

namespace ivra::platform::posix {

namespace {

// Needs n >= 0: a minus sign is not counted.
int digits(int n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

}  // namespace

int counted_cost(int n) {
  return n == 1 ? 3 : 3 + digits(n);
}

void append_counted(std::string& out, int n, char final) {
  out += seq::kCsi;
  if (n != 1) out += std::to_string(n);
  out += final;
}

int cup_cost(Position to) {
  int cost = 3;
  if (to.row != 1) cost += digits(to.row);
  // The 1 is the semicolon: column 40 adds 3.
  if (to.col != 1) cost += 1 + digits(to.col);
  return cost;
}

void append_cup(std::string& out, Position to) {
  out += seq::kCsi;
  if (to.row != 1) out += std::to_string(to.row);
  if (to.col != 1) {
    // Kept even without a row, or the column would be read as one.
    out += ';';
    out += std::to_string(to.col);
  }
  out += seq::kCursorTo;
}

}  // namespace ivra::platform::posix
