#include "installer/credit_box.hpp"

#include <string_view>

#include "platform/cp437.hpp"

namespace ivra::installer {

namespace {

using console::CpString;
using namespace platform::literals;

constexpr std::string_view kBoxTop = "   ▀▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▀"_cp437;
constexpr std::string_view kBoxSide = "   ░█                         █░"_cp437;
constexpr std::string_view kBoxCredit = "   ░█ ··[·Coded By Vantro·]·· █░"_cp437;
constexpr std::string_view kBoxBottom = "   ▄▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▄"_cp437;
constexpr std::string_view kTitleLine = "« îVRâ îNSTâLLêR êXê »"_cp437;

static_assert(kBoxTop.size() == 32 && kBoxSide.size() == 32 && kBoxCredit.size() == 32 &&
              kBoxBottom.size() == 32);
static_assert(kTitleLine.size() == 22);

void box_row(console::Console& console, int row, const CpString& text) {
  console.move_cursor(row, kBoxColumn);
  console.put_line(text);
}

}  // namespace

CpString box_top() {
  return CpString(kBoxTop);
}
CpString box_side() {
  return CpString(kBoxSide);
}
CpString box_credit() {
  return CpString(kBoxCredit);
}
CpString box_bottom() {
  return CpString(kBoxBottom);
}
CpString title_line() {
  return CpString(kTitleLine);
}

void draw_credit_box(console::Console& console, int colour, const CpString& row3) {
  console.move_cursor(1, kBoxColumn);
  // The foreground alone: the box stands on the background the art left.
  console.set_colour(colour);
  console.put_line(box_top());
  box_row(console, 2, box_side());
  box_row(console, 3, row3);
  box_row(console, 4, box_side());
  box_row(console, 5, box_credit());
  box_row(console, 6, box_bottom());
  console.set_colour(7);
}

void busy_pause(console::Console& console, InstallerState& state, float limit) {
  state.pause_counter = 0.0f;
  while (state.pause_counter <= limit) {
    console.busy().pause_pass();
    state.pause_counter += 1.0f;
  }
}

void flash_credit_box(console::Console& console, InstallerState& state) {
  busy_pause(console, state, kLongPause);
  draw_credit_box(console, 4);
  busy_pause(console, state, kLongPause);
  draw_credit_box(console, 12);
}

void opening_flash(console::Console& console, InstallerState& state) {
  draw_credit_box(console, 8);
  flash_credit_box(console, state);
}

void answer_flash(console::Console& console, InstallerState& state) {
  busy_pause(console, state, kShortPause);
  draw_credit_box(console, 8);
  flash_credit_box(console, state);
}

void draw_title_line(console::Console& console) {
  console.set_colour(4);
  console.move_cursor(kTitleLineRow, kTitleLineColumn);
  console.put_line(title_line());
}

}  // namespace ivra::installer
