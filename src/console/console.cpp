#include "console/console.hpp"

#include <string>
#include <utility>
#include <vector>

#include "console/failure.hpp"

namespace ivra::console {

using platform::CursorMark;

namespace {

// Where the interpreter is when the environment does not say: the root of
// the current drive.
constexpr std::string_view kDefaultInterpreter = "/COMMAND.COM";

}  // namespace

std::string_view function_key_labels() {
  static const std::string labels = [] {
    std::string row(kCols, ' ');
    for (int n = 1; n <= 10; ++n) {
      const auto col = static_cast<std::size_t>(n - 1) * 8;
      if (n == 10) {
        row[col] = '1';
        row[col + 1] = '0';
      } else {
        row[col] = static_cast<char>('0' + n);
      }
    }
    return row;
  }();
  return labels;
}

Console::Console(platform::Platform& platform)
    : platform_(platform), model_(platform.display.start_cursor()) {}

void Console::present(CursorMark mark) {
  const platform::Frame frame{model_.grid(),         model_.cursor(),     mark,
                              model_.take_scrolls(), model_.take_bells(), model_.text_attribute()};
  platform_.display.present(frame);
}

void Console::clear_screen() {
  if (function_key_row_) {
    model_.clear_screen(function_key_labels());
  } else {
    model_.clear_screen();
  }
  present();
}

void Console::set_colour(int fg, std::optional<int> bg) {
  model_.set_colour(fg, bg);
  present();
}

void Console::move_cursor(int row, std::optional<int> col) {
  model_.move_cursor(row, col);
  present();
}

void Console::write_redirected(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 13 || byte == 10) {
      out += "\r\n";
      redirected_written_ = 0;
    } else if (byte != 0) {
      if (redirected_written_ == platform::kCols) redirected_written_ = 0;
      out += c;
      ++redirected_written_;
    }
  }
  platform_.streams.write_output(out);
}

void Console::put_text(const CpString& text) {
  if (output_redirected()) {
    const int room = platform::kCols - redirected_written_;
    if (static_cast<int>(text.size()) > room && redirected_written_ != 0) write_redirected("\r");
    write_redirected(text.bytes());
    return;
  }
  model_.put_text(text.bytes());
  present();
}

void Console::put_line(const CpString& text) {
  if (output_redirected()) {
    put_text(text);
    write_redirected("\r");
    return;
  }
  model_.put_line(text.bytes());
  present();
}

void Console::put_char(std::uint8_t byte) {
  if (output_redirected()) {
    const char c = static_cast<char>(byte);
    write_redirected(std::string_view(&c, 1));
    return;
  }
  model_.put_char(byte);
  present();
}

void Console::line_advance() {
  if (output_redirected()) {
    write_redirected("\r");
    return;
  }
  model_.line_advance();
  present();
}

CpString Console::poll_key() {
  if (input_redirected()) {
    auto byte = read_redirected_byte();
    if (!byte) throw Stop(StopReason::input_ended);
    return CpString(std::string(1, static_cast<char>(*byte)));
  }
  auto& keyboard = platform_.keyboard;
  while (keyboard.key_waiting()) {
    auto key = keyboard.next_key();
    // The terminal went away: no key can ever end the wait.
    if (!key) throw Stop(StopReason::input_ended);
    auto event = classify(*key, keyboard.enhanced());
    if (!event) return CpString();
    switch (event->kind) {
      case KeyEvent::Kind::brk:
        continue;  // taken out, never given
      case KeyEvent::Kind::character:
        return CpString(std::string(1, static_cast<char>(event->code)));
      case KeyEvent::Kind::extended:
        return CpString(std::string{'\0', static_cast<char>(event->code)});
    }
  }
  return CpString();
}

std::optional<std::uint8_t> Console::read_redirected_byte() {
  auto byte = platform_.streams.read_input_byte();
  while (byte && line_end_to_drop_ != LineEndDrop::none) {
    const bool dropped = *byte == 10 || (*byte == 13 && line_end_to_drop_ == LineEndDrop::any);
    if (!dropped) break;
    line_end_to_drop_ = *byte == 13 ? LineEndDrop::line_feed : LineEndDrop::none;
    last_input_byte_ = *byte;
    byte = platform_.streams.read_input_byte();
  }
  line_end_to_drop_ = LineEndDrop::none;
  if (!byte) return byte;
  const std::uint8_t previous = std::exchange(last_input_byte_, *byte);
  // Answers kept in a file with Unix line ends: its line feed ends the line
  // as a carriage return would. After a carriage return it is the second
  // half of a DOS line end and stays a line feed, which types nothing.
  if (*byte == 10 && previous != 13) return std::uint8_t{13};
  return byte;
}

bool Console::key_waiting() {
  if (input_redirected()) return false;
  return platform_.keyboard.key_waiting();
}

std::optional<KeyEvent> Console::wait_key(CursorMark mark) {
  if (input_redirected()) {
    present();
    auto byte = read_redirected_byte();
    if (!byte) return std::nullopt;
    return KeyEvent::character(*byte);
  }
  auto& keyboard = platform_.keyboard;
  // With type-ahead the mark would show for no time at all; leave it hidden.
  const bool show = !keyboard.key_waiting();
  // Whatever the caller changed goes out with the mark, in one write.
  present(show ? mark : CursorMark::hidden);
  std::optional<KeyEvent> event;
  while (!event) {
    auto key = keyboard.next_key();
    if (!key) break;
    event = classify(*key, keyboard.enhanced());
  }
  if (show) present(CursorMark::hidden);
  return event;
}

void Console::set_function_key_row(bool on) {
  function_key_row_ = on;
  model_.write_bottom_row(on ? function_key_labels() : std::string_view());
  present();
}

void Console::direct_to_screen(std::uint8_t byte) {
  switch (byte) {
    case 7:
      model_.put_char(7);
      break;
    case 8:
      // From a pending wrap, back onto the cell written last.
      if (const platform::Position at = model_.cursor(); model_.pending_wrap())
        model_.move_cursor(at.row, at.col);
      else if (at.col > 1)
        model_.move_cursor(at.row, at.col - 1);
      break;
    case 10:
      model_.line_feed();
      break;
    case 13:
      model_.carriage_return();
      break;
    default:
      model_.put_glyph_keeping_attribute(byte);
  }
}

void Console::direct_output(std::string_view bytes) {
  if (output_redirected()) {
    platform_.streams.write_output(bytes);
    return;
  }
  for (char c : bytes) direct_to_screen(static_cast<std::uint8_t>(c));
  present();
}

void Console::discard_keys() {
  if (!input_redirected()) platform_.keyboard.discard_keys();
}

void Console::wait_key_no_echo() {
  if (input_redirected()) {
    (void)read_redirected_byte();
    return;
  }
  (void)platform_.keyboard.next_key();
}

bool Console::run_command(const CpString& command) {
  last_command_ = CommandRun{};
  last_command_->command_size = command.size();
  if (command.size() > kMaxCommand) {
    last_command_->too_long = true;
    throw Failure(failure::illegal_function_call);
  }

  std::string interpreter(kDefaultInterpreter);
  for (const std::string& entry : platform_.launcher.environment()) {
    if (entry.compare(0, 8, "COMSPEC=") == 0) {
      interpreter = entry.substr(8);
      break;
    }
  }
  std::vector<std::string> args;
  if (!command.empty()) args = {"/C", command.str()};

  last_command_->interpreter = interpreter;
  present(CursorMark::normal);
  // A child that shares the screen (a DOS program's) starts on this one.
  platform::SharedScreen shared;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      const platform::Cell& cell = model_.cell(row, col);
      const std::size_t at = static_cast<std::size_t>((row - 1) * platform::kCols + col - 1) * 2;
      shared.cells[at] = cell.known ? cell.glyph : ' ';
      shared.cells[at + 1] = cell.known ? cell.attr.byte : 0x07;
    }
  }
  shared.column = static_cast<std::uint8_t>(model_.cursor().col - 1);
  shared.row = static_cast<std::uint8_t>(model_.cursor().row - 1);
  platform_.launcher.share_screen(shared);
  const platform::LaunchReport report = platform_.launcher.run(interpreter, args);
  last_command_->report = report;
  platform_.display.forget();
  if (const std::optional<platform::SharedScreen> back = platform_.launcher.take_shared_screen()) {
    // The screen as the child's program left it, every cell known.
    model_.take_screen(back->cells);
    model_.take_cursor({back->row + 1, back->column + 1});
  } else {
    // Whatever the child did, the screen is now its: take the cursor back
    // from the display and trust no cell.
    model_.forget_cells();
    model_.take_cursor(platform_.display.read_cursor());
  }
  present(CursorMark::hidden);

  if (report.ending_signal != 0) throw Stop(StopReason::ending_signal);
  switch (report.result) {
    case platform::LaunchResult::started:
      return true;
    case platform::LaunchResult::failed:
      return false;
    case platform::LaunchResult::refused:
      throw Failure(failure::illegal_function_call);
    case platform::LaunchResult::no_resources:
      throw Failure(failure::out_of_memory);
    case platform::LaunchResult::held_back:
      throw Stop(StopReason::dry_run);
  }
  return false;
}

}  // namespace ivra::console
