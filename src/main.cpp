// ivra-install: the PPE hook installer in the terminal it is started from.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "installer/driver.hpp"
#include "platform/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/posix/posix_busy_cost.hpp"
#include "platform/posix/posix_display.hpp"
#include "platform/posix/posix_launcher.hpp"
#include "platform/posix/posix_streams.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/terminal_kind.hpp"
#include "platform/posix/terminal_session.hpp"

namespace {

using namespace ivra::platform;

// No terminal at all (a job under CI, a daemon): the screen is kept in
// memory, the keys come from standard input and the text goes to standard
// output, even should one of them be a terminal we do not control.
int run_without_terminal(posix::PosixStreams& streams) {
  streams.no_console();
  headless::HeadlessDisplay display;
  headless::ScriptedKeyboard keyboard;
  headless::FreeBusyCost busy;
  posix::PosixLauncher launcher;
  Platform platform{display, keyboard, streams, busy, launcher};
  return ivra::installer::run_installer(platform);
}

int run_on_terminal(int tty, posix::PosixStreams& streams) {
  const auto kind = posix::TerminalKind::from_environment(posix::TerminalEnvironment::current());
  // The session hands the terminal back when it goes out of scope, after the
  // installer's end; signals and crashes are its guard's business.
  posix::TerminalSession session(tty, kind);
  posix::PosixDisplay display(session);
  posix::PosixKeyboard keyboard(session);
  // What was drawn before a pause, or before a read of redirected input,
  // is seen while the program waits.
  posix::PosixBusyCost busy([&session] { session.show(); });
  streams.before_read([&session] { session.show(); });
  struct Unhook {
    posix::PosixStreams& streams;
    ~Unhook() { streams.before_read({}); }  // the session goes first
  } unhook{streams};
  posix::PosixLauncher launcher(&session);
  Platform platform{display, keyboard, streams, busy, launcher};
  return ivra::installer::run_installer(platform);
}

}  // namespace

int main() {
  posix::PosixStreams streams;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return run_without_terminal(streams);

  if (auto refusal = posix::kind_refusal(posix::TerminalEnvironment::current())) {
    std::fprintf(stderr, "%s\n", refusal->c_str());
    return 1;
  }
  if (auto refusal = posix::size_refusal(tty)) {
    std::fprintf(stderr, "%s\n", refusal->c_str());
    return 1;
  }
  try {
    return run_on_terminal(tty, streams);
  } catch (const std::system_error& e) {
    // Taking the terminal failed before anything was drawn.
    std::fprintf(stderr, "ivra-install: cannot use the terminal: %s\n", e.what());
    return 1;
  }
}
