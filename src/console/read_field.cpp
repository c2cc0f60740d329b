// Line input: the prompt, one line from the line editor, one string item out
// of it, and "Redo from start" until a line holds exactly one item.

#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/item_rule.hpp"
#include "console/line_editor.hpp"

namespace ivra::console {

void Console::read_field(const CpString& prompt, InputOptions options, CpString& target) {
  // With both the keys and the text going elsewhere nobody would see an
  // echo, and the screen is left as it is.
  const bool echo = !(input_redirected() && output_redirected());
  for (;;) {
    // The prompt goes byte by byte: unlike put_text, no line-fit test.
    CpString lead = prompt;
    if (!options.suppress_question_mark) lead += CpString("? ");
    if (output_redirected()) {
      write_redirected(lead.bytes());
    } else if (!lead.empty()) {
      for (std::size_t i = 0; i < lead.size(); ++i) model_.put_char(lead[i]);
      present();
    }

    LineEditor editor(*this, echo);
    const std::optional<std::string> line = editor.run();
    if (!line) throw Failure(failure::input_past_end);

    if (output_redirected()) {
      write_redirected(*line);
      if (!options.stay_on_line) write_redirected("\r");
    }
    if (echo && !options.stay_on_line) {
      model_.line_advance();
      present();
    }

    const StringItem item = take_string_item(*line);
    if (item.ends_line) {
      target = CpString(item.item);
      return;
    }
    put_line(CpString());
    put_line(CpString("Redo from start"));
  }
}

}  // namespace ivra::console
