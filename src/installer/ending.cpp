#include "installer/ending.hpp"

#include <cstdio>
#include <string>

#include "console/failure.hpp"

namespace ivra::installer {

namespace {
constexpr int kCountdownSteps = 200 * 1000;
}

void end_program(console::Console& console, bool pending) {
  if (pending && !console.input_redirected() && !console.output_redirected()) {
    console.direct_output("\r\n");
    console.direct_output("Hit any key to return to system");
    auto& busy = console.busy();
    for (int i = 0; i < kCountdownSteps; ++i) busy.countdown_step();
    console.discard_keys();
    console.wait_key_no_echo();
    console.direct_output("\r\n");
  }
  // What start took over is handed back when the platform is let go of.
  throw ProgramEnded{};
}

std::string failure_report_text(int number, int step) {
  // The location's two groups: the driver step that failed, and the failure
  // number, so that the report tells where and what even without the message.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(step) & 0xFFFF,
                static_cast<unsigned>(number) & 0xFFFF);
  std::string text(console::failure_message(number));
  text += " in ";
  text += "line ";
  text += "No line number in ";
  text += "module ";
  text += kModuleName;
  text += " at address ";
  text += address;
  return text;
}

void failure_report(console::Console& console, int number, int step) {
  console.direct_output("\r\n");
  console.direct_output(failure_report_text(number, step));
  console.direct_output("\r\n");
  end_program(console, true);
}

}  // namespace ivra::installer
