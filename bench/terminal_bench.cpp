// The installer on a real terminal session, measured as a user's terminal
// sees it: the real installer, its screens, flashes and pauses, the real
// session drawing over a pseudo-terminal, keys arriving one at each wait as
// a person types them (or all at once, pasted). Every write the session
// makes is traced and put into the burst it belongs to: the drawing made
// between two waits of the program.
//
// Each burst is priced against an ideal writer of its own: one that knows
// what the terminal shows and paints only the cells whose look changed
// (the picture, and for a blank only its background), in reading order,
// with the cheapest of a few moves between them, the smallest colour
// change, and the cursor placed and shown or hidden as the screen says.
// On this 80x25 terminal, which erases in the current background, it may
// erase a run of blanks (ECH, or EL to the row's end, whichever pays with
// the move that follows), erase the screen (ED) when that is cheaper, and
// scroll with line feeds that bring in rows of the background it sets.
// It leaves out what a real program must also send (the modes at start,
// around the child and at the end), so the ratio is a strict one.
//
// Targets (a miss is the benchmark's error, and fails the run):
//   whole typed install at 16 colours: bytes <= 1.05 x ideal (24-bit
//   colour: 1.10), <= 3 drawing writes per burst beyond its row-aligned
//   pieces, no write in a burst that changes nothing visible;
//   the real answers of a whole typed install: <= 1.2 bytes a character;
//   a character typed at the end of a long answer: <= 1.2 bytes on average;
//   a 60-character answer pasted: <= 75 bytes;
//   over a paced 9600 bit/s link (each write one packet, kPacketOverhead
//   bytes more): the title's first rows within 0.6 s of the program's first
//   byte in the terminal's 16 colours, the whole title within 1.1 x the time
//   its ideal 16-colour bytes take, in those and in exact colours through
//   the palette;
//   a terminal that answers nothing, at 56 kbit/s with a 100 ms round trip:
//   the first art row within 0.3 s of the program's first byte.
// And the title's wait for any key wakes a few times a second, not
// hundreds.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "installer/driver.hpp"
#include "platform/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/posix/cp437.hpp"
#include "platform/posix/input_decoder.hpp"
#include "platform/posix/posix_busy_cost.hpp"
#include "platform/posix/posix_display.hpp"
#include "platform/posix/posix_launcher.hpp"
#include "platform/posix/render_moves.hpp"
#include "platform/posix/terminal_session.hpp"
#include "support/fake_terminal.hpp"
#include "support/vterm_screen.hpp"
#include "targets.hpp"

namespace {

using namespace ivra::platform;
using ivra::platform::posix::ColourMode;
using ivra::platform::posix::TerminalKind;
using ivra::platform::posix::TerminalSession;
using ivra::test::FakeTerminal;

// --- The ideal writer's prices ------------------------------------------------

bool blank(std::uint8_t glyph) {
  return glyph == ' ' || glyph == 0;
}
bool looks_same(const Cell& a, const Cell& b) {
  if (blank(a.glyph) && blank(b.glyph)) return a.attr.background() == b.attr.background();
  return a.glyph == b.glyph && a.attr == b.attr;
}

int colour_param(int colour, bool fg, ColourMode mode) {
  if (mode == ColourMode::truecolor) {
    // 38;2;r;g;b with each component 0, 85, 170 or 255
    static const int rgb_len[16] = {5, 7, 7, 9, 7, 9, 8, 11, 8, 10, 10, 12, 10, 12, 12, 13};
    (void)fg;
    return 5 + rgb_len[colour];
  }
  return 2;
}

// Bytes of the least SGR that takes the terminal from `from` (empty: unknown)
// to a state that draws `want` as it should look.
int sgr_price(std::optional<Attribute> from, const Cell& want, ColourMode mode,
              std::optional<Attribute>& now) {
  const int fg = want.attr.foreground();
  const int bg = want.attr.background();
  const bool blink = want.attr.blink();
  if (from && blank(want.glyph) && from->background() == bg) return 0;
  if (from == want.attr) return 0;
  if (!from || (from->blink() && !blink && !blank(want.glyph))) {
    now = want.attr;
    return 3 + 2 + (blink ? 2 : 0) + colour_param(fg, true, mode) + 1 +
           colour_param(bg, false, mode);
  }
  int params = 0;
  int count = 0;
  Attribute next = *from;
  if (!blank(want.glyph)) {
    if (blink && !from->blink()) params += 1, ++count;
    if (from->foreground() != fg) params += colour_param(fg, true, mode), ++count;
    next = want.attr;
  } else {
    // A blank keeps the foreground and blink in force.
    next.byte = static_cast<std::uint8_t>((from->byte & 0x8F) | (bg << 4));
  }
  if (from->background() != bg) params += colour_param(bg, false, mode), ++count;
  now = next;
  return 3 + params + (count - 1);
}

constexpr int kUnknown = 0;

int counted(int n) {
  return posix::counted_cost(n);
}

// The cheapest of CUP, the relative moves and CR with them, from `from`
// (column kUnknown: after a write in column 80) to `to`.
int move_price(Position from, Position to) {
  if (from == to) return 0;
  int best = posix::cup_cost(to);
  const int rows = to.row - from.row;
  const int vertical = rows == 0 ? 0 : counted(std::abs(rows));
  const int from_col_1 = 1 + (to.col > 1 ? counted(to.col - 1) : 0);
  best = std::min(best, vertical + from_col_1);
  if (rows > 0 && to.row <= kWindowRows)
    best = std::min(best, 1 + rows + (to.col > 1 ? counted(to.col - 1) : 0));
  if (from.col != kUnknown) {
    const int cols = to.col - from.col;
    const int horizontal = cols == 0  ? 0
                           : cols > 0 ? std::min(cols, counted(cols))
                                      : std::min(-cols, counted(-cols));
    best = std::min(best, vertical + horizontal);
  }
  return best;
}

struct Picture {
  Grid grid{};  // all unknown: the terminal shows what the program never drew
  Position cursor{1, 1};
  CursorMark mark = CursorMark::hidden;
  bool mark_known = false;
};

// --- The burst ledger ---------------------------------------------------------

struct Burst {
  long ideal = 0;
  long bytes = 0;
  int writes = 0;
  int drawing_writes = 0;           // writes other than the cursor query
  int arrives = -1;                 // the key group that arrives at its end, if any
  std::string text;                 // what was written
  std::vector<std::string> pieces;  // each write
  std::vector<double> piece_times;  // when each was written, in seconds from the first
  Grid grid{};                      // what the screen shows at its end
};

class Ledger {
 public:
  explicit Ledger(ColourMode mode) : mode_(mode) {}

  void on_write(std::string_view bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (!first_write_) first_write_ = now;
    open_.piece_times.push_back(std::chrono::duration<double>(now - *first_write_).count());
    open_.bytes += static_cast<long>(bytes.size());
    open_.text += bytes;
    open_.pieces.emplace_back(bytes);
    ++open_.writes;
    if (bytes.find("\x1b[6n") == std::string_view::npos) ++open_.drawing_writes;
  }
  void on_frame(const Frame& frame) {
    current_.grid = frame.grid;
    current_.cursor = {frame.cursor.row, std::min(frame.cursor.col, kCols)};
    current_.mark = frame.mark;
    scrolls_ += frame.scrolls;
    bells_ += frame.bells;
  }
  // A child drew: the terminal's cells, cursor and colours are unknown.
  void on_forget(Position cursor) {
    shown_ = Picture{};
    shown_.cursor = cursor;
    term_attr_.reset();
  }

  // The program is about to wait: `wait` is what makes the session show it.
  void end_burst(const std::function<void()>& wait, int arrives = -1) {
    open_.ideal += ideal_cost();
    open_.grid = current_.grid;
    wait();
    open_.arrives = arrives;
    bursts_.push_back(open_);
    open_ = Burst{};
  }
  void finish() {
    open_.ideal += ideal_cost();
    bursts_.push_back(open_);
    open_ = Burst{};
  }

  const std::vector<Burst>& bursts() const { return bursts_; }

 private:
  // The first cell after `after` (reading order) whose look must change.
  std::optional<Position> next_to_paint(const Picture& shown, Position after) const {
    for (int row = after.row; row <= kRows; ++row) {
      for (int col = row == after.row ? after.col + 1 : 1; col <= kCols; ++col) {
        if (needs(shown, row, col)) return Position{row, col};
      }
    }
    return std::nullopt;
  }
  bool needs(const Picture& shown, int row, int col) const {
    const Cell& want = current_.grid[row - 1][col - 1];
    const Cell& was = shown.grid[row - 1][col - 1];
    return want.known && !(was.known && looks_same(was, want));
  }
  static int move_to_next(Position from, std::optional<Position> to) {
    return to ? move_price(from, *to) : 0;
  }

  // Paints every cell that must change, from `at` with the terminal
  // drawing in `attr`; returns the bytes.
  long paint(Picture& shown, std::optional<Attribute>& attr, Position& at) const {
    long cost = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        if (!needs(shown, row, col)) continue;
        const Cell& want = current_.grid[row - 1][col - 1];
        if (blank(want.glyph)) {
          // The run of blanks in this background, and the last of it that
          // must change: spaces, or an erase that leaves the cursor here.
          const auto& cells = current_.grid[row - 1];
          int end = col;
          int last = col;
          while (end < kCols && cells[end].known && blank(cells[end].glyph) &&
                 cells[end].attr.background() == want.attr.background()) {
            ++end;
            if (needs(shown, row, end)) last = end;
          }
          const int count = last - col + 1;
          const bool to_edge = end == kCols;
          const int erase = to_edge ? 3 : counted(count);
          const std::optional<Position> next = next_to_paint(shown, {row, to_edge ? kCols : last});
          const Position after_spaces{row, last == kCols ? kUnknown : last + 1};
          if (erase + move_to_next({row, col}, next) < count + move_to_next(after_spaces, next)) {
            cost += move_price(at, {row, col});
            cost += sgr_price(attr, want, mode_, attr);
            cost += erase;
            at = {row, col};
            for (int c = col; c <= (to_edge ? kCols : last); ++c)
              shown.grid[row - 1][c - 1] = Cell{' ', *attr, true};
            col = to_edge ? kCols : last;
            continue;
          }
        }
        cost += move_price(at, {row, col});
        cost += sgr_price(attr, want, mode_, attr);
        cost += static_cast<long>(posix::cp437_utf8(want.glyph).size());
        at = {row, col == kCols ? kUnknown : col + 1};
        shown.grid[row - 1][col - 1] = want;
      }
    }
    return cost;
  }

  long ideal_cost() {
    long cost = bells_;
    if (scrolls_ > 0) {
      const int n = std::min(scrolls_, kWindowRows);
      std::move(shown_.grid.begin() + n, shown_.grid.begin() + kWindowRows, shown_.grid.begin());
      for (int r = kWindowRows - n; r < kWindowRows; ++r) shown_.grid[r].fill(Cell{});
      if (n < kWindowRows) {
        cost += move_price(shown_.cursor, {kWindowRows, 1}) + n;
        shown_.cursor = {kWindowRows, 1};
        // The new rows come in the background in force: that of the new
        // row 24, when the colour is set first.
        const Cell& bottom = current_.grid[kWindowRows - 1][0];
        if (bottom.known && blank(bottom.glyph))
          cost += sgr_price(term_attr_, bottom, mode_, term_attr_);
        if (term_attr_) {
          for (int r = kWindowRows - n; r < kWindowRows; ++r)
            shown_.grid[r].fill(Cell{' ', *term_attr_, true});
        }
      }
    }
    scrolls_ = 0;
    bells_ = 0;

    Picture plain = shown_;
    std::optional<Attribute> plain_attr = term_attr_;
    Position at = shown_.cursor;
    long painted = paint(plain, plain_attr, at);
    // Or erase the screen first, in the background most of it shows.
    bool all_known = true;
    std::array<int, 8> blanks{};
    std::optional<Cell> blank_cell[8];
    for (const auto& row : current_.grid) {
      for (const Cell& cell : row) {
        all_known = all_known && cell.known;
        if (blank(cell.glyph)) {
          ++blanks[cell.attr.background()];
          if (!blank_cell[cell.attr.background()]) blank_cell[cell.attr.background()] = cell;
        }
      }
    }
    const auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
    if (all_known && blank_cell[most]) {
      Picture erased = shown_;
      std::optional<Attribute> erased_attr = term_attr_;
      long cost_erased = sgr_price(erased_attr, *blank_cell[most], mode_, erased_attr) + 4;
      for (auto& row : erased.grid) row.fill(Cell{' ', *erased_attr, true});
      Position erased_at = shown_.cursor;
      cost_erased += paint(erased, erased_attr, erased_at);
      if (cost_erased < painted) {
        plain = erased;
        plain_attr = erased_attr;
        at = erased_at;
        painted = cost_erased;
      }
    }
    cost += painted;
    shown_.grid = plain.grid;
    term_attr_ = plain_attr;

    if (current_.mark != CursorMark::hidden) {
      cost += move_price(at, current_.cursor);
      at = current_.cursor;
      if (!shown_.mark_known || shown_.mark == CursorMark::hidden) cost += 6;  // CSI ?25h
      if (!shown_.mark_known || (shown_.mark != current_.mark)) cost += 5;     // CSI n SP q
    } else if (!shown_.mark_known || shown_.mark != CursorMark::hidden) {
      cost += 6;  // CSI ?25l
    }
    shown_.cursor = at;
    shown_.mark = current_.mark;
    shown_.mark_known = true;
    return cost;
  }

  ColourMode mode_;
  std::optional<std::chrono::steady_clock::time_point> first_write_;
  Picture shown_;
  Picture current_;
  std::optional<Attribute> term_attr_;
  int scrolls_ = 0;
  int bells_ = 0;
  Burst open_;
  std::vector<Burst> bursts_;
};

// --- The platform around the real session -------------------------------------

class TappedDisplay final : public Display {
 public:
  TappedDisplay(TerminalSession& session, Ledger& ledger) : inner_(session), ledger_(ledger) {}
  void present(const Frame& frame) override {
    ledger_.on_frame(frame);
    inner_.present(frame);
  }
  void forget() override {
    inner_.forget();
    ledger_.on_forget(inner_.read_cursor());
  }
  Position read_cursor() override { return inner_.read_cursor(); }
  Position start_cursor() const override { return inner_.start_cursor(); }

 private:
  posix::PosixDisplay inner_;
  Ledger& ledger_;
};

// Keys as a terminal sends them, one group arriving at each wait of the
// program: the group is there once the program starts to wait, as when a
// person types the next key after seeing the screen. The session's own
// rules for when a look for a key waits are followed.
class ArrivingKeys final : public Keyboard {
 public:
  ArrivingKeys(TerminalSession& session, Ledger& ledger, const std::vector<std::string>& groups)
      : session_(session), ledger_(ledger) {
    for (const std::string& g : groups) {
      posix::InputDecoder decoder;
      decoder.feed(g, posix::Millis(0));
      decoder.expire(posix::Millis(1000));
      std::vector<Keystroke> keys;
      while (auto k = decoder.take_key()) keys.push_back(*k);
      groups_.push_back(keys);
    }
  }

  bool key_waiting() override {
    if (!ready_.empty()) {
      idle_ = 0;
      return true;
    }
    if (++idle_ > TerminalSession::kInstantLooks) arrive();
    if (!ready_.empty()) idle_ = 0;
    return !ready_.empty() || groups_.empty();
  }
  std::optional<Keystroke> next_key() override {
    idle_ = 0;
    if (ready_.empty()) arrive();
    if (ready_.empty()) return std::nullopt;
    const Keystroke k = ready_.front();
    ready_.pop_front();
    return k;
  }
  void discard_keys() override { ready_.clear(); }
  bool enhanced() const override { return false; }

 private:
  void arrive() {
    ledger_.end_burst([&] { session_.show(); }, groups_.empty() ? -1 : arrived_++);
    if (groups_.empty()) return;
    ready_.insert(ready_.end(), groups_.front().begin(), groups_.front().end());
    groups_.pop_front();
  }

  TerminalSession& session_;
  Ledger& ledger_;
  std::deque<std::vector<Keystroke>> groups_;
  std::deque<Keystroke> ready_;
  long idle_ = 0;
  int arrived_ = 0;
};

class TappedLauncher final : public Launcher {
 public:
  TappedLauncher(TerminalSession& session, Ledger& ledger) : inner_(&session), ledger_(ledger) {}
  std::vector<std::string> environment() const override { return {"COMSPEC=/bin/true"}; }
  LaunchReport run(const std::string& program, const std::vector<std::string>& args) override {
    (void)program;
    LaunchReport result;
    ledger_.end_burst([&] { result = inner_.run("/bin/true", args); });
    return result;
  }

 private:
  posix::PosixLauncher inner_;
  Ledger& ledger_;
};

struct Run {
  std::vector<Burst> bursts;
};

// The terminal a run meets: what it is known as, and how it answers.
struct Meets {
  TerminalKind kind;
  FakeTerminal::Answers answers{};
};

// The installer from start to end with `groups` arriving at its waits.
Run run_installer_with(ColourMode mode, const std::vector<std::string>& groups, bool pieces = true,
                       const Meets& meets = Meets{TerminalKind{ColourMode::ansi16, false}}) {
  FakeTerminal pty(meets.answers);
  Ledger ledger(mode);
  Run run;
  {
    TerminalSession::Options options;
    options.on_write = [&](std::string_view bytes) { ledger.on_write(bytes); };
    options.pieces = pieces;
    TerminalKind kind = meets.kind;
    kind.colours = mode;
    TerminalSession session(pty.tty(), kind, options);
    TappedDisplay display(session, ledger);
    ArrivingKeys keys(session, ledger, groups);
    // The pauses take no time here, but the session is shown what was drawn
    // before each one, as when they sleep.
    posix::PosixBusyCost busy([&] { ledger.end_burst([&] { session.show(); }); },
                              [](posix::PosixBusyCost::Nanos) {});
    ivra::platform::headless::MemoryStreams streams;
    TappedLauncher launcher(session, ledger);
    Platform platform{display, keys, streams, busy, launcher};
    (void)ivra::installer::run_installer(platform);
  }  // the session's end is the last burst
  ledger.finish();
  run.bursts = ledger.bursts();
  return run;
}

std::vector<std::string> typed(const std::string& text) {
  std::vector<std::string> groups;
  for (char c : text) groups.emplace_back(1, c);
  return groups;
}

const std::string kAnswers[3] = {"C:\\PCB\\BIN", "C:\\PCB\\TEXT", "C:\\PCB\\PPE"};

std::vector<std::string> whole_install_typed() {
  std::vector<std::string> groups{"x"};
  for (const std::string& a : kAnswers) {
    for (auto& g : typed(a)) groups.push_back(g);
    groups.emplace_back("\r");
  }
  return groups;
}

struct Totals {
  long ideal = 0, bytes = 0, writes = 0, bursts = 0, max_writes = 0, needless = 0;
};

Totals total(const std::vector<Burst>& bursts, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  Totals t;
  for (std::size_t i = from; i < std::min(to, bursts.size()); ++i) {
    const Burst& b = bursts[i];
    t.ideal += b.ideal;
    t.bytes += b.bytes;
    t.writes += b.writes;
    if (b.writes > 0 || b.ideal > 0) ++t.bursts;
    // Beyond the pieces a long burst is cut into: cut between rows, each
    // is more than half its limit unless a row is longer than that.
    const long pieces = b.bytes > static_cast<long>(TerminalSession::kFirstPiece)
                            ? 2 + 2 * (b.bytes - static_cast<long>(TerminalSession::kFirstPiece)) /
                                      static_cast<long>(TerminalSession::kPiece)
                            : 1;
    t.max_writes = std::max<long>(t.max_writes, b.writes - pieces + 1);
    if (b.ideal == 0) t.needless += b.drawing_writes;
  }
  return t;
}

void show_bursts(const Run& run);

long bytes_for_group(const Run& run, int g);

void BM_WholeTypedInstall(benchmark::State& state) {
  const ColourMode mode = state.range(0) == 1 ? ColourMode::truecolor : ColourMode::ansi16;
  Totals t;
  double per_answer_char = 0;
  for (auto _ : state) {
    const Run run = run_installer_with(mode, whole_install_typed());
    show_bursts(run);
    t = total(run.bursts);
    // The echo of every character of the three answers (key group 0 is the
    // key at the title, and an Enter ends each answer).
    long bytes = 0;
    long chars = 0;
    int group = 1;
    for (const std::string& answer : kAnswers) {
      for (std::size_t i = 0; i < answer.size(); ++i, ++group, ++chars)
        bytes += bytes_for_group(run, group);
      ++group;
    }
    per_answer_char = static_cast<double>(bytes) / static_cast<double>(chars);
  }
  const double ratio = static_cast<double>(t.bytes) / static_cast<double>(t.ideal);
  const double most_ratio = mode == ColourMode::truecolor ? 1.10 : 1.05;
  state.SetLabel(mode == ColourMode::truecolor ? "truecolor" : "ansi16");
  state.counters["bytes"] = static_cast<double>(t.bytes);
  state.counters["ideal"] = static_cast<double>(t.ideal);
  state.counters["ratio"] = ratio;
  state.counters["bytes_per_answer_char"] = per_answer_char;
  state.counters["writes"] = static_cast<double>(t.writes);
  state.counters["bursts"] = static_cast<double>(t.bursts);
  state.counters["max_writes_per_burst"] = static_cast<double>(t.max_writes);
  state.counters["needless_writes"] = static_cast<double>(t.needless);
  ivra::bench::Targets targets(state);
  targets.require(ratio, most_ratio, "bytes over the ideal's");
  targets.require(per_answer_char, 1.2, "bytes an answer's character");
  targets.require(static_cast<double>(t.max_writes), 3, "writes in a burst beyond its pieces");
  targets.require(static_cast<double>(t.needless), 0, "writes that change nothing");
}
BENCHMARK(BM_WholeTypedInstall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bytes drawn for key group `g`: the bursts from its arrival to the
// arrival of the next group (or the end).
long bytes_for_group(const Run& run, int g) {
  long bytes = 0;
  bool in = false;
  for (const Burst& b : run.bursts) {
    if (in) bytes += b.bytes;
    if (b.arrives == g) in = true;
    if (b.arrives == g + 1) break;
  }
  return bytes;
}

// With IVRA_BENCH_SHOW set, every burst's bytes go to standard error.
void show_bursts(const Run& run) {
  if (std::getenv("IVRA_BENCH_SHOW") == nullptr) return;
  for (const Burst& b : run.bursts) {
    std::string shown;
    for (char c : b.text) {
      const auto u = static_cast<unsigned char>(c);
      if (u == 0x1b) {
        shown += "\\e";
      } else if (u < 0x20) {
        shown += "^" + std::string(1, static_cast<char>(u + 64));
      } else {
        shown += c;
      }
    }
    std::fprintf(stderr, "[%d] ideal %ld, %ld bytes in %d: %s\n", b.arrives, b.ideal, b.bytes,
                 b.writes, shown.c_str());
  }
}

const std::string kLongAnswer = "C:\\" + std::string(57, 'A');

// The first answer typed 60 characters long, one key at each wait.
void BM_CharacterTypedAtTheEnd(benchmark::State& state) {
  std::vector<std::string> groups{"x"};
  for (auto& g : typed(kLongAnswer)) groups.push_back(g);
  groups.emplace_back("\r");  // only to end the last character's burst
  double per_char = 0;
  long most = 0;
  for (auto _ : state) {
    const Run run = run_installer_with(ColourMode::ansi16, groups);
    show_bursts(run);
    long bytes = 0;
    most = 0;
    for (int g = 1; g <= static_cast<int>(kLongAnswer.size()); ++g) {
      const long one = bytes_for_group(run, g);
      bytes += one;
      most = std::max(most, one);
    }
    per_char = static_cast<double>(bytes) / static_cast<double>(kLongAnswer.size());
  }
  state.counters["bytes_per_char"] = per_char;
  state.counters["most_for_one_char"] = static_cast<double>(most);
  ivra::bench::Targets(state).require(per_char, 1.2, "bytes a character");
}
BENCHMARK(BM_CharacterTypedAtTheEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same answer pasted: it arrives at one wait, as bracketed paste.
void BM_PastedAnswer(benchmark::State& state) {
  const std::vector<std::string> groups{"x", "\x1b[200~" + kLongAnswer + "\x1b[201~", "\r"};
  long bytes = 0;
  for (auto _ : state) {
    const Run run = run_installer_with(ColourMode::ansi16, groups);
    show_bursts(run);
    bytes = bytes_for_group(run, 1);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  ivra::bench::Targets(state).require(static_cast<double>(bytes), 75, "bytes of the paste");
}
BENCHMARK(BM_PastedAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- A paced link ----------------------------------------------------------

// ssh over a 9600 bit/s line: ten bits a byte, and each write the program
// makes is one packet that the terminal shows only once it has all of it
// (the packet's MAC is checked first). A packet carries TCP/IP's 52 bytes
// (with timestamps) and ssh's 37 (length, padding, channel header, MAC).
constexpr double kLinkBytesPerSecond = 960.0;
constexpr long kPacketOverhead = 89;

double link_seconds(long bytes) {
  return static_cast<double>(bytes) / kLinkBytesPerSecond;
}

// The title over the paced link: the questions and the cursor query cross,
// their replies come back, then the title's writes cross one after the
// other. Reported: when the art's first two rows (rows 2 and 3) show, and
// when the whole title does, from the program's first byte; the title's time
// against the time its ideal 16-colour bytes take (in one packet).
//   0: the program as it was, a burst in one write (for comparison);
//   1: in pieces, the terminal's own 16 colours;
//   2: in pieces, exact colours through the palette, as an xterm-like
//      terminal that answers for its palette (VTE) gets them: the palette's
//      bytes go out with the questions, ahead of the title, and are counted
//      in the title's time all the same;
//   3: in pieces, exact colours in 24-bit SGR (for comparison).
void BM_PacedTitle(benchmark::State& state) {
  const int variant = static_cast<int>(state.range(0));
  const bool pieces = variant != 0;
  const ColourMode mode = variant == 3 ? ColourMode::truecolor : ColourMode::ansi16;
  Meets meets{TerminalKind{ColourMode::ansi16, false}};
  if (variant == 2)
    meets = {TerminalKind::from_environment({"xterm-256color", nullptr, nullptr, nullptr}),
             {Position{1, 1}, false, ivra::test::TerminalProfile::Kind::vte}};
  double first_rows = -1;
  double whole = -1;
  double whole_over_ideal = 0;
  double with_palette_over_ideal = 0;
  double ideal_16 = 0;
  long packets = 0;
  long palette_bytes = 0;
  for (auto _ : state) {
    const Run run = run_installer_with(mode, {"x"}, pieces, meets);
    // The ideal is always that of the 16-colour SGR.
    const Run sixteen = run_installer_with(ColourMode::ansi16, {"x"}, pieces);
    const Burst& title = run.bursts.front();
    ivra::test::VtermScreen screen;
    Grid first{};
    for (int row = 1; row <= 3; ++row) first[row - 1] = title.grid[row - 1];
    double clock = 0;
    double title_start = -1;
    first_rows = whole = -1;
    packets = 0;
    palette_bytes = 0;
    for (const std::string& piece : title.pieces) {
      clock += link_seconds(static_cast<long>(piece.size()) + kPacketOverhead);
      screen.feed(piece);
      if (piece.find("\x1b[6n") != std::string::npos) {
        const std::size_t palette = piece.find("\x1b]4;0;#");
        if (palette != std::string::npos)
          palette_bytes =
              static_cast<long>(piece.find("\x1b\\", piece.find(";15;#", palette)) + 2 - palette);
        // The replies come back while the title goes out: nothing waits
        // for them.
        continue;
      }
      if (title_start < 0)
        title_start = clock - link_seconds(static_cast<long>(piece.size()) + kPacketOverhead);
      ++packets;
      const bool rgb = mode == ColourMode::truecolor;
      if (first_rows < 0 && ivra::test::grid_mismatches(screen, first, rgb).empty())
        first_rows = clock;
      if (whole < 0 && ivra::test::grid_mismatches(screen, title.grid, rgb).empty()) whole = clock;
    }
    ideal_16 = link_seconds(sixteen.bursts.front().ideal + kPacketOverhead);
    // Even the ideal writer's bytes go in a packet.
    whole_over_ideal = (whole - title_start) / ideal_16;
    with_palette_over_ideal = (whole - title_start + link_seconds(palette_bytes)) / ideal_16;
  }
  const char* labels[] = {"one write a burst", "row-aligned pieces", "exact colours, palette",
                          "exact colours, 24-bit"};
  state.SetLabel(labels[variant]);
  state.counters["first_rows_s"] = first_rows;
  state.counters["whole_title_s"] = whole;
  state.counters["whole_over_ideal"] = whole_over_ideal;
  state.counters["ideal_16_s"] = ideal_16;
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["palette_bytes"] = static_cast<double>(palette_bytes);
  state.counters["with_palette_over_ideal"] = with_palette_over_ideal;
  if (variant == 0 || variant == 3) return;  // the figures before, for comparison
  ivra::bench::Targets targets(state);
  // Never shown counts as a miss. The palette goes out with the questions,
  // as the modes do, ahead of the title: the title's first rows come that
  // much later (reported, held to no target of their own).
  if (variant == 1)
    targets.require(first_rows < 0 ? 1e9 : first_rows, 0.6, "seconds to the first rows");
  targets.require(whole < 0 ? 1e9 : whole_over_ideal, 1.1, "whole title over its ideal time");
}
BENCHMARK(BM_PacedTitle)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first art row over a 56 kbit/s link with a 100 ms round trip (each
// write one packet, kPacketOverhead bytes more), from the program's first
// byte: the program's own time to each write, then the link's. A terminal
// that never answers, not even the sentinel, must not hold the first screen
// back (the target); one that answers, for comparison.
void BM_FirstArtRowOnASilentTerminal(benchmark::State& state) {
  const bool silent = state.range(0) == 1;
  constexpr double kBytesPerSecond = 5600.0;
  constexpr double kOneWay = 0.05;
  const Meets meets{
      TerminalKind::from_environment({"xterm-256color", nullptr, nullptr, nullptr}),
      silent
          ? FakeTerminal::Answers{std::nullopt, true, ivra::test::TerminalProfile::Kind::silent}
          : FakeTerminal::Answers{Position{1, 1}, false, ivra::test::TerminalProfile::Kind::xterm}};
  double first_art_row = -1;
  for (auto _ : state) {
    const Run run = run_installer_with(ColourMode::ansi16, {"x"}, true, meets);
    const Burst& title = run.bursts.front();
    int art_row = 0;
    for (int row = 1; row <= kRows && art_row == 0; ++row)
      for (const Cell& cell : title.grid[row - 1])
        if (cell.known && !blank(cell.glyph)) art_row = row;
    Grid first{};
    for (int row = 1; row <= art_row; ++row) first[row - 1] = title.grid[row - 1];
    ivra::test::VtermScreen screen;
    double link_free = 0;
    first_art_row = -1;
    for (std::size_t i = 0; i < title.pieces.size(); ++i) {
      const double sent = std::max(link_free, title.piece_times[i]);
      link_free =
          sent + static_cast<double>(title.pieces[i].size() + kPacketOverhead) / kBytesPerSecond;
      screen.feed(title.pieces[i]);
      if (ivra::test::grid_mismatches(screen, first, false).empty()) {
        first_art_row = link_free + kOneWay;
        break;
      }
    }
  }
  state.SetLabel(silent ? "answers nothing" : "answers");
  state.counters["first_art_row_s"] = first_art_row;
  if (!silent) return;
  ivra::bench::Targets(state).require(first_art_row < 0 ? 1e9 : first_art_row, 0.3,
                                      "seconds to the first art row");
}
BENCHMARK(BM_FirstArtRowOnASilentTerminal)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The title's wait for any key as the installer makes it, a loop of looks,
// for one second with no key: how often the program wakes, and the share
// of a core it takes.
void BM_IdleKeyWait(benchmark::State& state) {
  double wakeups = 0;
  double cpu_share = 0;
  for (auto _ : state) {
    FakeTerminal pty;
    TerminalSession session(pty.tty(), TerminalKind{});
    posix::PosixKeyboard keyboard(session);
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    const auto start = std::chrono::steady_clock::now();
    long looks = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      (void)keyboard.key_waiting();
      ++looks;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    auto cpu = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    wakeups = static_cast<double>(looks) / seconds;
    cpu_share = (cpu(after) - cpu(before)) / seconds;
  }
  state.counters["wakeups_per_s"] = wakeups;
  state.counters["cpu_share"] = cpu_share;
  ivra::bench::Targets(state).require(wakeups, 10, "wake-ups a second");
}
BENCHMARK(BM_IdleKeyWait)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
