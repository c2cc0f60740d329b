#include "platform/posix/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "platform/posix/die_of.hpp"
#include "platform/posix/supervisor.hpp"

namespace ivra::platform::posix {
namespace {

// Only noted for the session to act on.
constexpr int kNoted[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};

struct ResetSlot {
  char bytes[SignalGuard::kResetCapacity];
  std::size_t size = 0;
};

int g_tty = -1;  // -1: no terminal to hand back
termios g_found{};
bool g_guarding = false;
std::atomic<bool> g_active{false};
std::atomic<bool> g_handed_over{false};
// Two slots, so that a handler never reads one while it is being filled.
ResetSlot g_slots[2];
std::atomic<int> g_slot{0};

// One line for each signal that ends the program, published while those
// signals are blocked, so that a handler never reads one half written.
struct Farewell {
  int signo = 0;
  char bytes[SignalGuard::kFarewellCapacity];
  std::size_t size = 0;
};
// And one for SIGINT, an end like the others where there is no terminal.
Farewell g_farewells[std::size(kTerminatingSignals) + std::size(kCrashSignals) + 1];

int g_wake[2] = {-1, -1};
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};

struct Installed {
  int signo = 0;
  struct sigaction previous {};
};
Installed
    g_installed[std::size(kTerminatingSignals) + std::size(kCrashSignals) + std::size(kNoted)];
std::size_t g_installed_count = 0;
struct sigaction g_stop_action {};

std::terminate_handler g_previous_terminate = nullptr;
bool g_exit_hook_registered = false;

// A crash from running out of stack needs a stack of its own to run on.
alignas(16) char g_alt_stack[64 * 1024];
stack_t g_previous_alt_stack{};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

void wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);  // a full pipe is awake already
  errno = saved;
}

bool terminal_is_ours() {
  return g_active.load() && !g_handed_over.load() && g_tty >= 0;
}

// Async-signal-safe: write() only. Gives up on an error, as there is
// nobody left to tell.
void write_fully(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void send_reset_and_found_mode() {
  const ResetSlot& slot = g_slots[g_slot.load()];
  write_fully(g_tty, slot.bytes, slot.size);
  ::tcsetattr(g_tty, TCSAFLUSH, &g_found);
}

// Hands the terminal back for good; later calls do nothing.
void restore_for_good() {
  const int saved = errno;
  bool expected = true;
  if (!g_handed_over.load() && g_tty >= 0 && g_active.compare_exchange_strong(expected, false))
    send_reset_and_found_mode();
  g_active.store(false);
  publish_terminal(TerminalHold::not_ours);
  errno = saved;
}

// Async-signal-safe: write() only.
void say_farewell(int signo) {
  for (const Farewell& farewell : g_farewells) {
    if (farewell.signo != signo) continue;
    write_fully(STDERR_FILENO, farewell.bytes, farewell.size);
    if (farewell.size > 0) publish_told();
    return;
  }
}

void on_fatal(int signo) {
  restore_for_good();
  say_farewell(signo);
  die_of(signo);
}

void on_interrupt(int) {
  g_interrupts.fetch_add(1);
  wake();
}

void on_resize(int) {
  g_resized.store(true);
  wake();
}

void on_continue(int) {
  g_continued.store(true);
  wake();
}

void on_stop(int) {
  const int saved = errno;
  const bool ours = terminal_is_ours();
  if (ours) {
    send_reset_and_found_mode();
    publish_terminal(TerminalHold::not_ours);  // the shell's while stopped
  }
  raise_by_default(SIGTSTP);
  if (ours) publish_terminal(TerminalHold::ours);
  // Here after SIGCONT, or at once when the system would not stop us (an
  // orphaned process group): either way the terminal must be taken again.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(SIGTSTP, &g_stop_action, nullptr);
  g_continued.store(true);
  wake();
  errno = saved;
}

void on_terminate() {
  restore_for_good();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void on_exit() {
  restore_for_good();
}

// The signals whose handlers may run at any moment (crashes are not among
// them: they come from the program's own instruction, never in between).
sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminatingSignals) sigaddset(&set, s);
  for (int s : kNoted) sigaddset(&set, s);
  return set;
}

bool ignored_now(int signo) {
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

void install(int signo, void (*handler)(int), int extra_flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Handlers never run inside one another: each sees the others' state whole.
  action.sa_mask = handled_set();
  action.sa_flags = SA_RESTART | extra_flags;
  Installed& slot = g_installed[g_installed_count];
  if (::sigaction(signo, &action, &slot.previous) != 0) return;
  slot.signo = signo;
  ++g_installed_count;
  if (signo == SIGTSTP) g_stop_action = action;
}

// The guard's state made fresh and its handlers installed; with a
// terminal (`tty` not -1) its signals are noted too.
void take_over(int tty, const termios& found) {
  if (g_guarding) throw std::logic_error("one signal guard at a time");
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for signals");
  g_guarding = true;
  g_tty = tty;
  g_found = found;
  const bool terminal = tty >= 0;
  g_slots[0].size = g_slots[1].size = 0;
  g_slot.store(0);
  std::size_t next = 0;
  for (int s : kTerminatingSignals) g_farewells[next++] = Farewell{s, {}, 0};
  for (int s : kCrashSignals) g_farewells[next++] = Farewell{s, {}, 0};
  g_farewells[next++] = Farewell{SIGINT, {}, 0};
  g_interrupts.store(0);
  g_resized.store(false);
  g_continued.store(false);
  g_handed_over.store(false);
  g_active.store(true);
  if (terminal) {
    publish_found_mode(found);
    publish_terminal(TerminalHold::ours);
  }

  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&alt, &g_previous_alt_stack);

  g_installed_count = 0;
  for (int s : kTerminatingSignals)
    if (!ignored_now(s)) install(s, on_fatal, 0);
  for (int s : kCrashSignals) install(s, on_fatal, SA_ONSTACK);
  if (terminal) {
    if (!ignored_now(SIGINT)) install(SIGINT, on_interrupt, 0);
    if (!ignored_now(SIGTSTP)) install(SIGTSTP, on_stop, 0);
    install(SIGWINCH, on_resize, 0);
    install(SIGCONT, on_continue, 0);
  } else if (!ignored_now(SIGINT)) {
    // No line editor takes it as a break here: an interrupt is an end.
    install(SIGINT, on_fatal, 0);
  }

  g_previous_terminate = std::set_terminate(on_terminate);
  if (!g_exit_hook_registered) g_exit_hook_registered = std::atexit(on_exit) == 0;
}

}  // namespace

SignalGuard::SignalGuard(int tty, const termios& found) {
  take_over(tty, found);
}

SignalGuard::SignalGuard() {
  take_over(-1, termios{});
}

SignalGuard::~SignalGuard() {
  restore();
  // Put the old dispositions back with our signals held, so that one sent
  // in between meets the old disposition, not a half-dismantled guard.
  sigset_t all = handled_set(), old;
  ::sigprocmask(SIG_BLOCK, &all, &old);
  for (std::size_t i = g_installed_count; i-- > 0;)
    ::sigaction(g_installed[i].signo, &g_installed[i].previous, nullptr);
  g_installed_count = 0;
  std::set_terminate(g_previous_terminate);
  ::sigaltstack(&g_previous_alt_stack, nullptr);
  ::close(g_wake[0]);
  ::close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
  g_tty = -1;
  g_guarding = false;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

int SignalGuard::wake_fd() const {
  return g_wake[0];
}

SignalEvents SignalGuard::take_events() {
  char drain[64];
  while (::read(g_wake[0], drain, sizeof drain) > 0) {
  }
  SignalEvents events;
  events.interrupts = g_interrupts.exchange(0);
  events.resized = g_resized.exchange(false);
  events.continued = g_continued.exchange(false);
  return events;
}

void SignalGuard::publish_reset(std::string_view bytes) {
  if (bytes.size() > kResetCapacity) return;
  const int next = 1 - g_slot.load();
  if (!bytes.empty()) std::memcpy(g_slots[next].bytes, bytes.data(), bytes.size());
  g_slots[next].size = bytes.size();
  g_slot.store(next);
  publish_reset_bytes(bytes);
}

void SignalGuard::publish_farewell(int signo, std::string_view line) {
  if (line.size() > kFarewellCapacity) return;
  TerminalWriteBlock block;
  for (Farewell& farewell : g_farewells) {
    if (farewell.signo != signo) continue;
    std::memcpy(farewell.bytes, line.data(), line.size());
    farewell.size = line.size();
    return;
  }
}

void SignalGuard::set_handed_over(bool handed_over) {
  g_handed_over.store(handed_over);
  if (g_active.load() && g_tty >= 0)
    publish_terminal(handed_over ? TerminalHold::lent : TerminalHold::ours);
}

void SignalGuard::restore() {
  TerminalWriteBlock block;
  restore_for_good();
}

TerminalWriteBlock::TerminalWriteBlock() {
  sigset_t set = handled_set();
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

TerminalWriteBlock::~TerminalWriteBlock() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace ivra::platform::posix
