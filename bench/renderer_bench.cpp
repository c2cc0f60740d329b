// The renderer on the installer's opening screen: clear, the 21-row title art
// written one cell at a time, the credit box drawn in three colours, and 30
// characters typed into the box, rendering after every operation as the
// console does, on an 80x25 terminal that erases in the current
// background. Reported against a plain row-by-row writer showing the final
// screen once, and against the renderer itself doing that.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "platform/cp437.hpp"
#include "platform/posix/cp437.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/sgr.hpp"

namespace {

using ivra::console::ScreenModel;
using namespace ivra::platform::literals;
using ivra::platform::Attribute;
using ivra::platform::CursorMark;
using ivra::platform::Frame;
using ivra::platform::Grid;
using ivra::platform::kCols;
using ivra::platform::kRows;
using ivra::platform::Position;
using ivra::platform::posix::ColourMode;
using ivra::platform::posix::cp437_utf8;
using ivra::platform::posix::Renderer;
using ivra::platform::posix::sgr_change;
using ivra::platform::posix::TerminalKind;

struct ArtCell {
  std::uint8_t glyph;
  Attribute attr;
};
using ArtRow = std::vector<ArtCell>;

constexpr Attribute attr(int fg, int bg) {
  return Attribute::from_colours(fg, bg);
}

// A stand-in for the title art with its shape: the 21 row widths, the glyph
// set and the nine attributes, glyphs from column 5 on, a colour change
// every 3 or 4 cells, rows 3, 4 and 6 ending in a shade on background 5, the
// credit tag and the caption in their places, 8 on 0 last.
std::vector<ArtRow> synthesize_art() {
  const int widths[21] = {54, 54, 54, 54, 66, 66, 65, 61, 66, 63, 60,
                          60, 65, 62, 54, 64, 64, 64, 54, 53, 53};
  const std::uint8_t outline[] = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE};
  const std::uint8_t shades[] = {0xB0, 0xB1, 0xB2};
  const Attribute outline_attrs[] = {attr(5, 0), attr(13, 0), attr(8, 0)};
  const Attribute shade_attrs[] = {attr(8, 5), attr(13, 5)};
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };

  std::vector<ArtRow> art;
  bool red_shade_used = false;
  for (int r = 0; r < 21; ++r) {
    ArtRow row(4, ArtCell{' ', attr(7, 0)});
    Attribute last = attr(7, 0);
    while (static_cast<int>(row.size()) < widths[r]) {
      const int left = widths[r] - static_cast<int>(row.size());
      int run = std::min(3 + static_cast<int>(next(2)), left);
      if (left - run < 3) run = left;  // no short run at the row's end
      const bool final_run = run == left;
      Attribute a;
      do {
        const auto pick = next(20);
        if (final_run) {
          a = (r == 2 || r == 3 || r == 5) ? shade_attrs[next(2)]
              : r == 20                    ? attr(8, 0)
                                           : outline_attrs[next(3)];
        } else if (pick < 9) {
          a = outline_attrs[next(3)];
        } else if (pick < 16) {
          a = shade_attrs[next(2)];
        } else if (pick < 17) {
          a = attr(12, 0);
        } else if (pick < 18 && !red_shade_used) {
          a = attr(12, 4);
        } else {
          a = next(2) ? attr(7, 0) : attr(15, 0);
        }
      } while (a == last && !final_run);
      if (a == attr(12, 4)) {
        red_shade_used = true;  // a single cell
        run = 1;
      }
      for (int i = 0; i < run; ++i) {
        std::uint8_t g = ' ';
        if (a.background() != 0) {
          g = shades[next(3)];
        } else if (a != attr(7, 0) && a != attr(15, 0) && next(4) != 0) {
          g = outline[next(5)];
        }
        row.push_back(ArtCell{g, a});
      }
      last = a;
    }
    art.push_back(row);
  }
  // The credit tag, art rows 16-18, columns 56-64.
  const char* tag[3] = {"[ivrame ]", "[ ca  ug]", "[  adoro]"};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 9; ++c) {
      const int col = 56 + c;
      const Attribute a = (c == 0 || c == 8)   ? attr(8, 0)
                          : (c == 3 || c == 4) ? attr(13, 0)
                                               : attr(5, 0);
      art[15 + i][col - 1] = ArtCell{static_cast<std::uint8_t>(tag[i][c]), a};
    }
  }
  // The caption, art row 20, columns 22-38: letters between middle dots.
  constexpr std::string_view caption = "i·n·s·t·a·l·l·e·r"_cp437;
  static_assert(caption.size() == 17);
  for (int c = 0; c < 17; ++c)
    art[19][21 + c] = ArtCell{static_cast<std::uint8_t>(caption[c]), attr(5, 0)};
  return art;
}

std::string box_row(std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
  return "   " + std::string(1, static_cast<char>(left)) +
         std::string(27, static_cast<char>(fill)) + std::string(1, static_cast<char>(right));
}

const std::string kBoxTop = box_row(0xDF, 0xDC, 0xDF);
// Views first: clang-tidy 14 crashes on a string made straight from a
// _cp437 literal at namespace scope.
constexpr std::string_view kBoxSideText = "   ░█                         █░"_cp437;
constexpr std::string_view kBoxCreditText = "   ░█ ··[·Coded By Vantro·]·· █░"_cp437;
const std::string kBoxSide(kBoxSideText);
const std::string kBoxCredit(kBoxCreditText);
const std::string kBoxBottom = box_row(0xDC, 0xDF, 0xDC);

struct Tally {
  long bytes = 0;
  long writes = 0;
  long ops = 0;
  long changing_ops = 0;
  long needless_writes = 0;  // bytes sent for an operation that changed nothing
  long missed_writes = 0;    // nothing sent for one that changed the screen
  // What the operations themselves call for: the picture of every cell that
  // changes and a colour sequence wherever the colour changes along them,
  // moves not counted. No renderer can send less.
  long floor = 0;
  long art_cells = 0;
  long art_colour_changes = 0;
};

// A blank shows its background alone.
bool looks_same(const ivra::platform::Cell& a, const ivra::platform::Cell& b) {
  if (a.known != b.known) return false;
  const bool blank_a = a.glyph == ' ' || a.glyph == 0;
  const bool blank_b = b.glyph == ' ' || b.glyph == 0;
  if (blank_a && blank_b) return a.attr.background() == b.attr.background();
  return a.glyph == b.glyph && a.attr == b.attr;
}

bool grids_look_same(const Grid& a, const Grid& b) {
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      if (!looks_same(a[row][col], b[row][col])) return false;
  return true;
}

// Every operation goes through here, then a render, frame by frame (the
// terminal session draws in bursts; this measures the renderer alone).
class Run {
 public:
  explicit Run(TerminalKind kind) : kind_(kind), renderer_(kind, {1, 1}) {
    renderer_.set_extent(kRows, kCols);
    renderer_.enter();
  }

  void op(const std::function<void(ScreenModel&)>& change, CursorMark mark = CursorMark::hidden) {
    const Grid before = model_.grid();
    const CursorMark mark_before = mark_;
    const Position cursor_before = shown_cursor();
    change(model_);
    mark_ = mark;
    const Frame frame{model_.grid(), model_.cursor(), mark_, model_.take_scrolls(),
                      model_.take_bells()};
    const bool changed = !grids_look_same(before, model_.grid()) || mark_ != mark_before ||
                         (mark_ != CursorMark::hidden && shown_cursor() != cursor_before) ||
                         frame.scrolls > 0 || frame.bells > 0;
    count_floor(before, frame.scrolls);
    const std::string out = renderer_.render(frame);
    ++tally.ops;
    if (changed) ++tally.changing_ops;
    if (!out.empty()) ++tally.writes;
    if (!out.empty() && !changed) ++tally.needless_writes;
    if (out.empty() && changed) ++tally.missed_writes;
    tally.bytes += static_cast<long>(out.size());
  }

  const ScreenModel& model() const { return model_; }
  CursorMark mark() const { return mark_; }
  Tally tally;

 private:
  void count_floor(Grid before, int scrolls) {
    if (scrolls > 0) {
      for (int i = 0; i < std::min(scrolls, 24); ++i) {
        std::move(before.begin() + 1, before.begin() + 24, before.begin());
        before[23].fill({});
      }
    }
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        const auto& now = model_.grid()[row][col];
        const auto& was = before[row][col];
        if (!now.known || looks_same(was, now)) continue;
        const bool blank = now.glyph == ' ' || now.glyph == 0;
        if (now.attr != floor_attr_ &&
            !(blank && floor_attr_ && floor_attr_->background() == now.attr.background())) {
          tally.floor += static_cast<long>(sgr_change(floor_attr_, now.attr, kind_.colours).size());
          floor_attr_ = now.attr;
        }
        tally.floor += static_cast<long>(cp437_utf8(now.glyph).size());
      }
    }
  }

  Position shown_cursor() const {
    return {model_.cursor().row, std::min(model_.cursor().col, kCols)};
  }

  TerminalKind kind_;
  ScreenModel model_;
  Renderer renderer_;
  std::optional<Attribute> floor_attr_;
  CursorMark mark_ = CursorMark::hidden;
};

void draw_credit_box(Run& run, int fg) {
  run.op([&](ScreenModel& m) { m.move_cursor(1, 47); });
  run.op([&](ScreenModel& m) { m.set_colour(fg); });
  const std::string* rows[6] = {&kBoxTop,  &kBoxSide,   &kBoxSide,
                                &kBoxSide, &kBoxCredit, &kBoxBottom};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) run.op([&](ScreenModel& m) { m.move_cursor(i + 1, 47); });
    run.op([&](ScreenModel& m) { m.put_line(*rows[i]); });
  }
  run.op([&](ScreenModel& m) { m.set_colour(7); });
}

void workload(Run& run, const std::vector<ArtRow>& art) {
  run.op([](ScreenModel& m) { m.clear_screen(); });

  run.op([](ScreenModel& m) { m.put_line(""); });
  Attribute in_effect = run.model().text_attribute();
  for (const ArtRow& row : art) {
    for (const ArtCell& cell : row) {
      if (cell.attr != in_effect) {
        run.op(
            [&](ScreenModel& m) { m.set_colour(cell.attr.foreground(), cell.attr.background()); });
        in_effect = cell.attr;
        ++run.tally.art_colour_changes;
      }
      run.op([&](ScreenModel& m) { m.put_text(std::string(1, static_cast<char>(cell.glyph))); });
      ++run.tally.art_cells;
    }
    run.op([](ScreenModel& m) { m.put_line(""); });
  }
  run.op([](ScreenModel& m) { m.put_line(""); });

  for (int fg : {8, 4, 12}) draw_credit_box(run, fg);

  // Line input: the mark shows while it waits for each key.
  run.op([](ScreenModel& m) { m.move_cursor(4, 53); }, CursorMark::normal);
  const std::string typed = "C:\\PROGRAMS\\INSTALLED\\TARGET01";
  for (char c : typed) {
    run.op([&](ScreenModel& m) { m.put_char(static_cast<std::uint8_t>(c)); }, CursorMark::normal);
  }
}

int cup_bytes(int row, int col) {
  return static_cast<int>(("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H").size());
}

// What a plain writer sends a terminal of 80x25 that shows nothing known to
// show `grid` once, painting row by row (no cursor moves over blanks, no
// erase but to a row's end; the renderer, which may, can do better): every cell's picture, the
// smallest colour change wherever the look needs one (the first cell included), a row's closing run
// of blanks erased to its end (CSI K) when that is shorter, CR LF to each next row (autowrap is
// off), a CUP to row 25 (a line feed on row 24 would scroll), and at the end the cursor placed and
// shown in its shape.
long row_writer_bytes(const Grid& grid, ColourMode mode, Position cursor, bool shown) {
  long bytes = 0;
  std::optional<Attribute> in_effect;
  auto is_blank = [](const ivra::platform::Cell& cell) {
    return cell.glyph == ' ' || cell.glyph == 0;
  };
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) bytes += row == kRows ? static_cast<long>(std::string("\x1b[25H").size()) : 2;
    const auto& cells = grid[row - 1];
    // Where the row's closing run of blanks in one background starts.
    int tail = kCols;
    while (tail > 1 && is_blank(cells[tail - 1]) && is_blank(cells[tail - 2]) &&
           cells[tail - 2].attr.background() == cells[kCols - 1].attr.background())
      --tail;
    if (!is_blank(cells[kCols - 1]) || kCols - tail + 1 <= 3) tail = kCols + 1;
    for (int col = 1; col <= kCols; ++col) {
      const auto& cell = cells[col - 1];
      const bool blank = is_blank(cell);
      if (cell.attr != in_effect &&
          !(blank && in_effect && in_effect->background() == cell.attr.background())) {
        bytes += static_cast<long>(sgr_change(in_effect, cell.attr, mode).size());
        in_effect = cell.attr;
      }
      if (col == tail) {
        bytes += 3;  // CSI K
        break;
      }
      bytes += static_cast<long>(cp437_utf8(cell.glyph).size());
    }
  }
  if (shown) {
    bytes += cup_bytes(cursor.row, std::min(cursor.col, kCols));
    bytes += static_cast<long>(std::string("\x1b[4 q\x1b[?25h").size());
  }
  return bytes;
}

void BM_RendererOpeningScreen(benchmark::State& state) {
  const TerminalKind kind{state.range(0) == 1 ? ColourMode::truecolor : ColourMode::ansi16, false};
  const std::vector<ArtRow> art = synthesize_art();
  Tally tally;
  long bound = 0;
  long single = 0;
  for (auto _ : state) {
    Run run(kind);
    workload(run, art);
    tally = run.tally;
    bound = row_writer_bytes(run.model().grid(), kind.colours, run.model().cursor(),
                             run.mark() != CursorMark::hidden);
    // The renderer itself painting the final screen once on a fresh terminal.
    Renderer fresh(kind, {1, 1});
    fresh.set_extent(kRows, kCols);
    fresh.enter();
    single = static_cast<long>(
        fresh.render(Frame{run.model().grid(), run.model().cursor(), run.mark(), 0, 0}).size());
    benchmark::DoNotOptimize(tally);
  }
  state.SetLabel(kind.colours == ColourMode::truecolor ? "truecolor" : "ansi16");
  state.counters["bytes"] = static_cast<double>(tally.bytes);
  state.counters["writes"] = static_cast<double>(tally.writes);
  state.counters["ops"] = static_cast<double>(tally.ops);
  state.counters["changing_ops"] = static_cast<double>(tally.changing_ops);
  state.counters["needless_writes"] = static_cast<double>(tally.needless_writes);
  state.counters["missed_writes"] = static_cast<double>(tally.missed_writes);
  state.counters["art_cells"] = static_cast<double>(tally.art_cells);
  state.counters["art_colour_changes"] = static_cast<double>(tally.art_colour_changes);
  state.counters["single_paint"] = static_cast<double>(single);
  state.counters["row_writer"] = static_cast<double>(bound);
  state.counters["workload_floor"] = static_cast<double>(tally.floor);
  state.counters["floor_ratio"] = static_cast<double>(tally.floor) / static_cast<double>(bound);
  state.counters["ratio"] = static_cast<double>(tally.bytes) / static_cast<double>(bound);
}
BENCHMARK(BM_RendererOpeningScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
