#pragma once
// The credit box: a six-row frame at the top right of the screen, drawn from
// column 47 on rows 1 to 6, the flashes that recolour it, the busy pauses that
// pace them, and the title line inside it.

#include "console/console.hpp"
#include "console/cp_string.hpp"
#include "installer/state.hpp"

namespace ivra::installer {

inline constexpr int kBoxColumn = 47;
inline constexpr int kTitleLineRow = 2;
inline constexpr int kTitleLineColumn = 53;

// The pauses' limits, in single precision like their counter.
inline constexpr float kLongPause = 999.0f;
inline constexpr float kShortPause = 777.0f;

// The box rows, 32 characters each: three blanks, then the 29-cell frame.
console::CpString box_top();
console::CpString box_side();
console::CpString box_credit();
console::CpString box_bottom();
// "« îVRâ îNSTâLLêR êXê »", 22 characters for the box's interior.
console::CpString title_line();

// The six box rows in foreground `colour` on the background in effect, with
// `row3` as the third row; then foreground 7. Leaves the cursor at row 7,
// column 1.
void draw_credit_box(console::Console& console, int colour,
                     const console::CpString& row3 = box_side());

// Counts state.pause_counter from 0 up past `limit`, one pass per step: no
// clock, no output, no key. Each pass costs what the platform says it costs.
void busy_pause(console::Console& console, InstallerState& state, float limit);

// Long pause, box in red, long pause, box in light red.
void flash_credit_box(console::Console& console, InstallerState& state);
// After the first key: box in dark grey, then the flash.
void opening_flash(console::Console& console, InstallerState& state);
// After an answer: a short pause with the answer still shown, box in dark
// grey (which blanks the interior), then the flash.
void answer_flash(console::Console& console, InstallerState& state);

// The title line at row 2, column 53 in foreground 4, which stays in effect.
void draw_title_line(console::Console& console);

}  // namespace ivra::installer
